#pragma once

#include <QByteArray>

namespace quillet::share {

// vCard text without its PHOTO and LOGO properties (with their folded continuation lines), as
// UTF-8 with LF line ends: CR LF and lone CR become LF, Latin-1 input is transcoded. Only a
// property that begins its line is matched, so "item1.PHOTO" stays. A final line end stays.
QByteArray stripHeavyVCardPhoto(const QByteArray& bytes);

} // namespace quillet::share
