#pragma once
// Memory for secrets: what the password store and the settings file both use to keep a password
// out of reach once it is no longer needed.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace teacher {

// Initialises libsodium once; throws std::runtime_error when it cannot be.
void ensureSodium();

// UTF-8 bytes of a secret in memory of its own (kept out of core dumps where the system
// allows), wiped when released.
class Secret {
public:
    Secret() = default;
    explicit Secret(QByteArrayView bytes);
    // The text as UTF-8; the intermediate copy is wiped.
    static Secret fromText(const QString& text);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release() noexcept;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Overwrites a string's characters once the caller holds its only copy (a shared buffer is left
// alone: wiping it would detach and wipe a fresh copy instead).
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace teacher
