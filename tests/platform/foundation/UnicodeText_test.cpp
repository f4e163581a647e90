#include <gtest/gtest.h>

#include <malloc.h>

#include <string_view>

#include "platform/foundation/UnicodeText.h"

namespace {

/// True when the `size` bytes at `at` hold `text` in UTF-16 anywhere in them.
bool holds(const void* at, std::size_t size, std::u16string_view text) {
    const std::string_view bytes(static_cast<const char*>(at), size);
    return bytes.find(std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t))) !=
           std::string_view::npos;
}

TEST(UnicodeTextTest, TheCharacterIteratorWalksTheCallersTextWithoutACopyOfItsOwn) {
    // ICU keeps a short text given as a string inside the iterator, where it outlives the iterator's owner.
    icu::UnicodeString pin = platform::unicode("72٣461");
    auto breaks = platform::characterBreaks(pin);
    ASSERT_NE(breaks, nullptr);
    int characters = 0;
    for (int32_t at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) ++characters;
    EXPECT_EQ(characters, 6);
    EXPECT_FALSE(holds(breaks.get(), malloc_usable_size(breaks.get()), u"72٣461"));

    // A combining mark stays with its letter.
    icu::UnicodeString accented = platform::unicode("e\u0301a");
    auto letters = platform::characterBreaks(accented);
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters->next(), 2);
    EXPECT_EQ(letters->next(), 3);
}

TEST(UnicodeTextTest, AWipedStringIsEmptyAndItsCharactersAreOverwrittenInlineAndOnTheHeap) {
    for (std::string_view text :
         {std::string_view("729461"), std::string_view("729461, and then a long tail of text")}) {
        auto* held = new icu::UnicodeString(platform::unicode(text));
        const char16_t* buffer = held->getBuffer();
        const auto* object = reinterpret_cast<const char*>(held);
        // A short text lives inside the string object, a longer one in a buffer of its own.
        const auto* characters = reinterpret_cast<const char*>(buffer);
        const bool inside = characters >= object && characters < object + sizeof *held;
        ASSERT_EQ(inside, text.size() < 20) << text;
        const void* at = inside ? static_cast<const void*>(held) : buffer;
        const std::size_t size = inside ? sizeof *held : sizeof(char16_t) * text.size();
        ASSERT_TRUE(holds(at, size, u"729461")) << text;
        platform::secureWipe(*held);
        EXPECT_TRUE(held->isEmpty()) << text;
        EXPECT_FALSE(holds(at, size, u"729461")) << text;
        delete held;
    }
}

}  // namespace
