// SPDX-License-Identifier: GPL-2.0-or-later
// The tests' SHA-256 against the standard's example vectors, fed whole and
// in uneven pieces that cross block boundaries.
#include "host/files/sha256.h"

#include <gtest/gtest.h>

#include <string>

using host::files::Sha256;

namespace {

// Both tests take their expected or checked hex digest from this helper, which hashes a string in
// one call to Sha256::of. The second then feeds the same text to one Sha256 object through
// repeated update calls and a single finish, and the two digests must agree.
std::string sha(const std::string& text) {
    return Sha256::hex(Sha256::of(text.data(), text.size()));
}

} // namespace

TEST(Sha256, MatchesTheStandardVectors) {
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    const std::string million(1000000, 'a');
    EXPECT_EQ(sha(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        // The sum passes 255 from i = 7 (270, kept as 14), so zero bytes and bytes with the top
        // bit set occur too.
        text += static_cast<char>(i * 37 + 11);
    }
    const std::string whole = sha(text);
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 200u}) {
        Sha256 s;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            // The last piece may be short: 1000 bytes in sevens leave 6.
            s.update(text.data() + at, std::min(piece, text.size() - at));
        }
        EXPECT_EQ(Sha256::hex(s.finish()), whole) << "pieces of " << piece;
    }
}
