// Whole-file reads of outside files: only regular files are opened, and nothing waits on a pipe
// or reads a device without end.
#include "platform/bounded_file_reader.h"
#include "support/fifo_unblocker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quillet::app;
using namespace quillet::app::testing;

TEST(BoundedFileReader, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    // The block closes the file, which flushes the five bytes to disk before anything reads them.
    const QString regular = dir.filePath("a.vcf");
    {
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello");
    }
    const QString link = dir.filePath("link.vcf");
    // A link is judged by what it points to, so one to a regular file is read like the file
    // itself.
    ASSERT_TRUE(QFile::link(regular, link));
    const QString fifo = dir.filePath("x.vcf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath("s.vcf");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // Copies no terminator; the zeroed struct supplies it. The encoded path has to be shorter than
    // sun_path, which holds only about a hundred bytes.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Binding is what creates the socket's entry in the folder; without it the case would only
    // test a missing file.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    const struct {
        QString path;
        bool reads;
        QString errorHas;
    } cases[] = {
        {regular, true, ""},
        {link, true, ""},
        {fifo, false, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
        {socketPath, false, ""}, // refused by open() itself
        {dir.path(), false, "is a folder"},
        {dir.filePath("gone.vcf"), false, "gone.vcf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FifoUnblocker guard(fifo);
        const BoundedFileReader::Result result = BoundedFileReader::read(c.path, 1024);
        ASSERT_EQ(result.data.has_value(), c.reads) << result.error.toStdString();
        if (c.reads) {
            EXPECT_EQ(*result.data, "hello");
        } else {
            // Every refusal starts with the path, so a message is useful by itself. An empty
            // errorHas matches any text, which leaves the socket's wording to the system.
            EXPECT_TRUE(result.error.startsWith(c.path)) << result.error.toStdString();
            EXPECT_TRUE(result.error.contains(c.errorHas)) << result.error.toStdString();
        }
    }
    ::close(sock);
}
