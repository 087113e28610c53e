#include "app/scramble.h"
#include "base/ascii_case.h"

#include <gtest/gtest.h>

TEST(EmbaralhaTexto, ScramblesAsTheSuiteStoresNamesAndPasswords) {
    struct Case {
        const char* text;
        const char* scrambled;
    };
    const Case cases[] = {
        {"ABC", "BKBCAK"},                                     // the worked example
        {"", ""},                                              // empty gives empty
        {"A", "AK"},                                           // one byte rotates into itself
        {"DEMO", "HKGKCKCC"},                                  // the demo user
        {"1234", "KBJJJBIJ"},                                  // and his password
        {"Zé", "EKNH"},                                        // a code-page byte above 127
        {"ZZZZZZZZZZZZZZZ", "NCNCNCNCNCNCNCNCNCNCNCNCNCNCNC"}, // the longest name that fits
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmbaralhaTexto(QString::fromUtf8(c.text)), c.scrambled) << c.text;
}

TEST(AsciiCase, ChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(upperCaseAscii(QString::fromUtf8("joão ç ui/g")), QString::fromUtf8("JOãO ç UI/G"));
    EXPECT_EQ(lowerCaseAscii(QString::fromUtf8("ÁGUA ML")), QString::fromUtf8("Água ml"));
}
