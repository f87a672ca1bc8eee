#include "text_decoding.h"

namespace quillet::share {

QString decodeContactText(const QByteArray& bytes) {
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArray contactTextAsUtf8(const QByteArray& bytes) {
    return bytes.isValidUtf8() ? bytes : QString::fromLatin1(bytes).toUtf8();
}

} // namespace quillet::share
