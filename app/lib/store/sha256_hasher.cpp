/*
 * Wraps one OpenSSL digest context: the constructor prepares it, each addData call feeds it, and
 * hexResult closes it and returns 64 hex digits.
 */
#include "store/sha256_hasher.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace quillet::app {

struct Sha256Hasher::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256Hasher::Sha256Hasher() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    // If this throws, context_ is already built, so its destructor still frees whatever was
    // allocated.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::addData(const char* data, qsizetype size) {
    if (size > 0) EVP_DigestUpdate(context_->md, data, std::size_t(size));
}

QString Sha256Hasher::hexResult() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace quillet::app
