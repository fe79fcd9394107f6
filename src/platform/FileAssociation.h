#pragma once
// Registers the test-file type (*.tr) with the desktop so that the program is offered for it,
// under the verb "Открыть в Brovinta" and with the program's icon.
#include <QString>

namespace platform {

struct AssociationPaths {
    QString mimePackage;  // the shared-mime-info description of the type
    QString desktopEntry; // the .desktop entry that opens it
    QString icon;         // the picture the entry shows (desktops cannot show an executable)
};

// Writes the three files under `dataHome` (the user's data folder when empty) and asks the
// desktop databases to refresh; `iconPng` is the picture the entry names as its icon. Writing
// again gives the same files. Throws EPropertyError naming what could not be written
// ("Brovinta.tr" for the MIME package or the icon, the desktop entry's path); then no file is
// replaced and the databases are not refreshed.
AssociationPaths associateTestFiles(const QString& executable, const QByteArray& iconPng,
                                    QString dataHome = {});

} // namespace platform
