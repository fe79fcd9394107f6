#include <QtTest>
class KarnaughWindowTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(KarnaughWindowTest)
#include "tst_KarnaughWindow.moc"
