/*
 * Holds the table menu's sixteen buttons as constant data: object name, position, caption, text
 * colour and boldness. The main window creates one button per entry in array order, which is also
 * the tab order, and looks buttons up later by name. The left column sits at x 8 and the right one
 * at x 396. Each row lies 39 pixels below the last: the 37-pixel button height plus a 2-pixel gap.
 */
#include "menu_buttons.h"

namespace {
const QColor green(0, 128, 0);
const QColor navy(0, 0, 128);
const QColor maroon(128, 0, 0);
const QColor red(255, 0, 0);
} // namespace

const std::array<MenuButton, 16>& menuButtons() {
    // Captions are UTF-8 bytes, which the window turns into text with QString::fromUtf8; an &
    // marks the letter underlined as the Alt shortcut.
    static const std::array<MenuButton, 16> buttons = {{
        {"BotCorCap", 8, 45, "Cores das Cá&psula", green, false},
        {"BotFaixaCap", 8, 84, "Fai&xa de Cápsulas", green, false},
        {"bitbtn14", 8, 123, "Embalagens para Cápsulas", green, false},
        {"BotExcipien", 8, 162, "Prioridades dos Excipientes", navy, false},
        {"BotExcipcorr", 8, 201, "Excipiente Padrão", navy, false},
        {"BotFormaFarma", 8, 240, "&Formas Farmacêuticas", maroon, false},
        {"BotTabPoso", 8, 279, "&Tabela de Posologias", navy, false},
        {"BotSitEsp", 8, 318, "Situações Especiais - Substâncias", navy, false},
        {"BotUIXGR", 396, 45, "Conversões para g", navy, false},
        {"BotCapsulas", 396, 84, "Tabela de Cá&psulas", green, false},
        {"BotUnidades", 396, 123, "Tab&ela de Unidades", maroon, false},
        {"BotConvUnid", 396, 162, "C&onversão de Unidades", maroon, false},
        {"BotGrupo", 396, 201, "&Grupos de Componentes", maroon, false},
        {"BotListas", 396, 240, "Li&stas de Controlados", maroon, false},
        {"BotUso", 396, 279, "Tabela de &Usos", maroon, false},
        {"BotSair", 396, 318, "Sair", red, true},
    }};
    return buttons;
}
