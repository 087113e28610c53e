/*
 * Builds a button's control description; members not set here, such as looks and alignment, keep
 * their declared defaults.
 */
#include "editor_screens.h"

ControlDescription button(const char* name, const char* caption, QRect bounds, ControlHandler click,
                          const char* parent) {
    return {.kind = ControlKind::Button,
            .name = name,
            .bounds = bounds,
            .parent = parent,
            .text = caption,
            .click = click};
}
