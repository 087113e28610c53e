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
        {"ÁCIDO FÓLICO", "Ácido fÓlico"}, // accented letters keep their case
        {"ácido", "ácido"},
        {"1 alfa", "1 alfa"},
        {"", ""},
        {"a", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalizaNome(QString::fromUtf8(c.typed)).toStdString(), c.stored) << c.typed;
}
