#pragma once

class QWidget;

// Asks "Delete record?" before a row is deleted; true when the user confirmed.
bool confirmsDelete(QWidget* parent);
