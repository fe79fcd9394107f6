// The settings file: any bytes load without a fault, and a value written into any file that
// holds no NUL and no unclosed section heading (which the INI reader runs on into the next line,
// and which a change refuses) is the value read back from it.
#include "PasswordStore.h"

#include "TextFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    teacher::Secret value;
    teacher::readStoredValue(bytes, value);
    teacher::isPasswordHash(QByteArrayView(value.data(), qsizetype(value.size())));

    const QByteArray written = teacher::withStoredValue(bytes, "$argon2id$H");
    teacher::Secret back;
    bool nul = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            nul = nul || (bytes[i] == 0 && bytes[i + 1] == 0);
    } else {
        nul = bytes.contains('\0');
    }
    bool unclosed = false;
    for (QString line : textfile::decode(bytes).lines) {
        line.remove(QChar(0xFEFF));
        line = line.trimmed();
        unclosed = unclosed || (line.startsWith(u'[') && !line.contains(u']'));
    }
    if (!nul && !unclosed) {
        if (!teacher::readStoredValue(written, back) ||
            QByteArrayView(back.data(), qsizetype(back.size())) != "$argon2id$H")
            std::abort();
    }
    return 0;
}
