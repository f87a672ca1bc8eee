#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace quillet::app {

// SHA-256 over bytes fed in pieces, through the system's crypto library (its hardware paths run
// several times faster than Qt's own hash on large attachments). Lower-case hex at the end.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void addData(const char* data, qsizetype size);
    void addData(const QByteArray& data) { addData(data.constData(), data.size()); }
    // The digest of everything added; the hasher is spent afterwards.
    QString hexResult();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace quillet::app
