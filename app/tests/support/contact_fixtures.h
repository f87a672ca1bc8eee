#pragma once

// Small contact files as address books and messengers write them.

#include <QByteArray>

namespace quillet::app::testing {

// Two people, vCard 3.0 with folded lines and a WhatsApp id, as a phone's address book exports.
inline const QByteArray twoContactsVCard = QByteArrayLiteral(
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "N:Santoso;Budi;;;\r\n"
    "FN:Budi Santoso\r\n"
    "ORG:PT Maju Jaya;Pemasaran\r\n"
    "item1.TEL;type=CELL;waid=6281234567890:+62 812-3456-7890\r\n"
    "NOTE:Teman kantor\\, lantai 3\r\n"
    "  ruang rapat ??? >>>\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "FN:Sari Dewi\r\n"
    "TEL;TYPE=HOME:0813-1111-2222\r\n"
    "END:VCARD\r\n");

// A card that names nobody and has no usable number: no contact.
inline const QByteArray noContactVCard = QByteArrayLiteral(
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "TEL:abc\r\n"
    "EMAIL:a@b.c\r\n"
    "END:VCARD\r\n");

// A Google Contacts export with one person.
inline const QByteArray oneContactCSV = QByteArrayLiteral(
    "Name,Given Name,Family Name,Organization 1 - Name,Phone 1 - Type,Phone 1 - Value\n"
    "Rina Wijaya,Rina,Wijaya,Bank Sejahtera,Mobile,0812-1111-3333\n");

} // namespace quillet::app::testing
