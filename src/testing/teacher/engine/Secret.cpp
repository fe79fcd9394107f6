/*
 * Keeps a secret's bytes in memory from libsodium's guarded allocator. The constructor initialises
 * the library, allocates and copies. A move hands the buffer over and leaves the source empty.
 * Release frees the buffer through libsodium, which wipes it first. The wipe helpers zero a
 * string's own buffer before clearing it.
 */
#include "Secret.h"

#include <sodium.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace teacher {

void ensureSodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

Secret::Secret(QByteArrayView bytes) {
    ensureSodium();
    m_size = std::size_t(bytes.size());
    // An empty secret still gets one byte, so a null pointer here means only that allocation
    // failed.
    m_data = static_cast<unsigned char*>(sodium_malloc(m_size ? m_size : 1));
    if (!m_data)
        throw std::bad_alloc();
    if (m_size)
        std::copy(bytes.begin(), bytes.end(), m_data);
}

Secret Secret::fromText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    Secret s(utf8);
    wipe(utf8);
    return s;
}

Secret::~Secret() {
    release();
}

// The source ends with a null pointer and size 0, so its destructor frees nothing.
Secret::Secret(Secret&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
    other.m_data = nullptr;
    other.m_size = 0;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    // Without this check, a self-move would release the buffer and then take the now-null pointer
    // back.
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void Secret::release() noexcept {
    if (m_data)
        sodium_free(m_data); // wipes before it frees
    m_data = nullptr;
    m_size = 0;
}

void wipe(QString& text) {
    if (text.isDetached() && !text.isEmpty())
        sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (bytes.isDetached() && !bytes.isEmpty())
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

} // namespace teacher
