/*
 * Checks the small byte helpers: hex formatting, SHA-256 through digest, the length and variety of
 * randomBytes output, and the removal of URLs from network failure texts before they are shown.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "company_server/hex.h"
#include "company_server/network_failure_text.h"
#include "company_server/random_bytes.h"
#include "company_server/sha256_digest.h"

namespace qv {
namespace {

TEST(Hex, WritesTwoLowerCaseDigitsPerByteInOrder) {
    const std::vector<std::uint8_t> bytes{0x00, 0x0a, 0xff, 0x5c, 0xa0};
    EXPECT_EQ(hex(bytes), "000aff5ca0");
    // An empty input gives an empty string.
    EXPECT_EQ(hex({}), "");
}

TEST(Digest, IsSha256) {
    // Published SHA-256 test vectors.
    EXPECT_EQ(hex(digest(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(digest(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(RandomBytes, GivesTheCountAskedForAndDiffersBetweenCalls) {
    EXPECT_TRUE(randomBytes(0).empty());
    std::set<std::string> seen;
    // Eight 16-byte draws must give eight different hex strings; any repeat would shrink the set
    // below eight.
    for (int i = 0; i < 8; ++i) {
        const std::vector<std::uint8_t> bytes = randomBytes(16);
        EXPECT_EQ(bytes.size(), 16u);
        seen.insert(hex(bytes));
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(NetworkFailureText, RemovesEveryAddressFromTheShownText) {
    struct Row {
        const char* name;
        const char* input;
        const char* expected;
    };
    // Each address goes with one neighbouring space, so the remaining words are joined by a single
    // space and the ends are trimmed, as "then" shows.
    const Row rows[] = {
        {"plain reason", "Connection refused", "Connection refused"},
        {"transfer error with a ticket in the URL",
         "Error transferring https://server.example/v1/models/file/abc?ticket=SECRET - server replied: Gone",
         "Error transferring - server replied: Gone"},
        {"two addresses", "http://a.example/x then https://b.example/y?u=1", "then"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(networkFailureText(QString::fromUtf8(row.input)), row.expected);
    }
    // connectionFailureMessage cleans the reason the same way and puts it in parentheses after a
    // fixed text.
    EXPECT_EQ(connectionFailureMessage(QStringLiteral("Host http://x/y?ticket=1 not found")),
              "bağlantı kurulamadı (Host not found)");
}

}  // namespace
}  // namespace qv
