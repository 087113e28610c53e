#include "base/ascii_case.h"

#include <gtest/gtest.h>

TEST(CapitalizaNome, WritesNamesAsTheSuiteDoes) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"VITAMINA B12", "Vitamina B12"},
        {"vitamina c", "Vitamina C"},
        {"vitamina", "Vitamina"},
        {"vitamina ", "Vitamina "},
        {"vitaminaX", "Vitaminax"},
        {"vitaminaXy", "VitaminaxY"}, // the 10th character, whatever the 9th is
        {"vitaminas do complexo b", "Vitaminas do complexo b"},
        {"ÁCIDO FÓLICO", "Ácido fólico"}, // accented letters change case too
        {"ácido", "Ácido"},
        {"CAFEÍNA", "Cafeína"},
        {"ŒNOTHERA ŠAFRAN ŽITO", "Œnothera šafran žito"},
        {"ÿ", "Ÿ"},
        {"VITAMINA É", "Vitamina É"},
        {"vitamina ç", "Vitamina Ç"},
        {"STRASSE ß µG", "Strasse ß µg"}, // no capital of these in the code page
        {"1 alfa", "1 alfa"},
        {"", ""},
        {"a", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalizaNome(QString::fromUtf8(c.typed)).toStdString(), c.stored) << c.typed;
}

TEST(NameCase, AccentedLettersChangeCaseButNeverLeaveTheCodePage) {
    EXPECT_EQ(upperCaseName(QString::fromUtf8("cafeína ãõç œšžÿ àþ ß µ ı")),
              QString::fromUtf8("CAFEÍNA ÃÕÇ ŒŠŽŸ ÀÞ ß µ ı"));
    EXPECT_EQ(lowerCaseName(QString::fromUtf8("CAFEÍNA ÃÕÇ ŒŠŽŸ ÀÞ İ")),
              QString::fromUtf8("cafeína ãõç œšžÿ àþ İ"));
    // The ASCII forms stay as the suite's codes and passwords need them.
    EXPECT_EQ(upperCaseAscii(QString::fromUtf8("cafeína")), QString::fromUtf8("CAFEíNA"));
}

TEST(NameCase, NamesCompareCaseAsideInTheOrderOfTheirUpperCaseBytes) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"cafeína", "CAFEÍNA", 0},
        {"Lactose", "LACTOSE  ", 0}, // trailing blanks don't count
        {"cafeina", "CAFEÍNA", -1},  // the accent does
        {"acido bórico", "AMIDO", -1},
        {"Zinco", "ácido", -1}, // "Á" comes after "Z" in the code page
        {"Œnothera", "Ácido", -1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"x✓", "x?", 1}, // outside the code page: still not the same name
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(compareNames(a, b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(compareNames(b, a), -c.order) << c.b << " " << c.a;
        EXPECT_EQ(sameName(a, b), c.order == 0) << c.a << " " << c.b;
    }
}
