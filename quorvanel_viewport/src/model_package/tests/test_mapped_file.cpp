// The read-only map behind look-ups: copies give the file's bytes, a copy from a part of the file that
// was cut off after mapping fails instead of ending the process, and every other SIGBUS still ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "mapped_file.h"

namespace qv::detail {
namespace {

class MappedFileTest : public ::testing::Test {
protected:
    // A file of three pages, each byte its offset modulo 251; open for reading and writing.
    int makeFile() {
        const std::string path = dir_.filePath(QStringLiteral("records")).toStdString();
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(descriptor, 0);
        std::string bytes(kSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
        EXPECT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return descriptor;
    }

    static inline const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    static inline const size_t kSize = 3 * kPage;
    QTemporaryDir dir_;
};

TEST_F(MappedFileTest, CopiesTheFilesBytes) {
    const int descriptor = makeFile();
    const MappedFile map(descriptor, kSize);
    ::close(descriptor);  // the map stays usable
    ASSERT_TRUE(map.isMapped());
    EXPECT_EQ(map.size(), kSize);
    char bytes[300];
    ASSERT_TRUE(map.copy(kPage - 100, sizeof bytes, bytes));  // across a page boundary
    for (size_t i = 0; i < sizeof bytes; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(bytes[i]), (kPage - 100 + i) % 251) << i;
    }
    EXPECT_TRUE(map.copy(kSize - 1, 1, bytes));
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), (kSize - 1) % 251);
}

TEST_F(MappedFileTest, AnEmptyFileIsNotMapped) {
    const int descriptor = makeFile();
    ASSERT_EQ(::ftruncate(descriptor, 0), 0);
    EXPECT_FALSE(MappedFile(descriptor, 0).isMapped());
    ::close(descriptor);
}

TEST_F(MappedFileTest, ACopyFromBytesCutOffAfterMappingFails) {
    const int descriptor = makeFile();
    MappedFile map(descriptor, kSize);
    ASSERT_TRUE(map.isMapped());
    ASSERT_EQ(::ftruncate(descriptor, static_cast<off_t>(kPage)), 0);
    char bytes[64];
    for (int attempt = 0; attempt < 3; ++attempt) {  // the guard is armed again for every copy
        EXPECT_FALSE(map.copy(2 * kPage + 10, sizeof bytes, bytes));
        EXPECT_FALSE(map.copy(kPage - 10, sizeof bytes, bytes)) << "partly cut off";
        ASSERT_TRUE(map.copy(100, sizeof bytes, bytes)) << "the bytes still in the file";
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 100u);
    }
    // Moved maps keep their guard.
    const MappedFile moved = std::move(map);
    EXPECT_FALSE(map.isMapped());
    EXPECT_FALSE(moved.copy(2 * kPage, sizeof bytes, bytes));
    ::close(descriptor);
}

TEST_F(MappedFileTest, OtherBusErrorsStillEndTheProcess) {
    // Other tests of this program start worker threads; the child then runs the test anew instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int descriptor = makeFile();
    const MappedFile guardInstalled(descriptor, kSize);
    ASSERT_TRUE(guardInstalled.isMapped());
    // A fault in a map of the program's own, outside any copy.
    EXPECT_EXIT(
        {
            void* own = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, descriptor, 0);
            if (own == MAP_FAILED || ::ftruncate(descriptor, 0) != 0) std::_Exit(3);
            const volatile char* bytes = static_cast<const char*>(own);
            (void)bytes[2 * kPage];
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    // A SIGBUS sent to the process.
    EXPECT_EXIT(
        {
            ::raise(SIGBUS);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    ::close(descriptor);
}

}  // namespace
}  // namespace qv::detail
