// Exact decimals: parsing, rounding and comparison never go through a double.
#include "data/display_format.h"
#include "data/value.h"

#include <gtest/gtest.h>

namespace {

// Each case parses text at a scale and compares toString, which pads to exactly that many
// decimals; ties round away from zero, so " -0,125 " at scale 2 becomes -0.13, and the spaces and
// the comma are accepted.
TEST(Decimal, ParsesAndRoundsHalfAwayFromZero) {
    struct Case {
        const char* text;
        int scale;
        const char* expected; // empty: refused
    };
    // "92233720368.54775807" at scale 8 is the largest value these cases accept, and one more in
    // the last digit is refused; a second point, empty text, letters and a lone sign are refused
    // too, while ".5" reads as 0.5.
    for (const Case& c : {Case{"12.5", 2, "12.50"}, Case{" -0,125 ", 2, "-0.13"}, Case{"0.125", 2, "0.13"},
                          Case{"7", 0, "7"}, Case{"123456789.12345678", 8, "123456789.12345678"},
                          Case{"92233720368.54775807", 8, "92233720368.54775807"},
                          Case{"92233720368.54775808", 8, ""}, Case{"1.2.3", 2, ""}, Case{"", 2, ""},
                          Case{"abc", 2, ""}, Case{"-", 2, ""}, Case{".5", 1, "0.5"}}) {
        const auto parsed = Decimal::parse(c.text, c.scale);
        // An empty expected string marks text that must be refused.
        if (*c.expected == 0) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->toString(), c.expected) << c.text;
    }
}

TEST(Decimal, ComparesAcrossScalesAndKeepsTheShortestForm) {
    // Equality compares values, not scales: 1.50 at scale 2 equals 1.5 at scale 6, and -1 sorts
    // below 0.000001.
    EXPECT_EQ(*Decimal::parse("1.50", 2), *Decimal::parse("1.5", 6));
    EXPECT_LT(*Decimal::parse("-1", 0), *Decimal::parse("0.000001", 6));
    // toShortString drops trailing zeros, and a negative zero prints as "0".
    EXPECT_EQ(Decimal::parse("3.500", 6)->toShortString(), "3.5");
    EXPECT_EQ(Decimal::parse("-0.000", 3)->toShortString(), "0");
    // The expected 2.68 matches rescaling the exact decimal 2.675 on the next line, not the lower
    // value that the double's binary approximation of 2.675 would round to.
    EXPECT_EQ(Decimal::fromDouble(2.675, 2)->toString(), "2.68");
    EXPECT_EQ(Decimal::parse("2.675", 3)->rescaled(2)->toString(), "2.68");
    // rescaled returns nothing when the result would pass the largest value accepted at the new
    // scale.
    EXPECT_FALSE(Decimal::parse("92233720369", 0)->rescaled(8));
}

TEST(DisplayFormat, PatternsShowNumbersWithTheLocalesSeparators) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    struct Case {
        const char* number;
        const char* pattern;
        const char* shown;
        const char* shownInBrazil;
    };
    // Each pattern is shown in the C locale and in Brazilian Portuguese, which swap the grouping
    // and decimal signs; -1234.56785 rounds away from zero to -1,234.5679, 999.9999 carries into a
    // new group as 1,000.000, and -0.00004 rounds to a zero shown without its sign.
    for (const Case& c :
         {Case{"3.5", "0.00", "3.50", "3,50"}, Case{"0.13", "0.000", "0.130", "0,130"},
          Case{"1234567.5", "#,###,##0", "1,234,568", "1.234.568"},
          Case{"-1234.56785", "#,##0.0000", "-1,234.5679", "-1.234,5679"},
          Case{"0.00004", "#,##0.0000", "0.0000", "0,0000"}, Case{"-0.00004", "#,##0.00", "0.00", "0,00"},
          Case{"0", "#,###,##0", "0", "0"}, Case{"999.9999", "#,##0.000", "1,000.000", "1.000,000"}}) {
        const Decimal number = *Decimal::parse(c.number, 8);
        EXPECT_EQ(formatNumber(number, c.pattern, QLocale::c()), c.shown) << c.number << " " << c.pattern;
        EXPECT_EQ(formatNumber(number, c.pattern, brazil), c.shownInBrazil) << c.number << " " << c.pattern;
    }
    // formatNumber also takes a double.
    EXPECT_EQ(formatNumber(1234.56789, "#,###,##0.0000", QLocale::c()), "1,234.5679");
}

} // namespace
