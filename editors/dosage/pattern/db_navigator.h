#pragma once

#include "failure_reporter.h"

#include <QWidget>
#include <vector>

class DataSource;
class QPushButton;
class TableSet;

enum class NavigatorButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// A bar of buttons over a table set, left to right in the order given, sharing its
// width. Each button runs the set operation it names (Delete after asking) and is
// usable only when that operation makes sense: no moving back from the first row or
// on from the last, post and cancel only while a row is being edited or inserted.
// Before a button acts, what is being typed into a bound control is stored into the row.
class DBNavigator : public QWidget {
public:
    explicit DBNavigator(QWidget* parent = nullptr);

    void bind(DataSource* source, const std::vector<NavigatorButton>& buttons);
    void setFailureReporter(FailureReporter* reporter) { failures_ = reporter; }
    // The button of `kind`, or null when the bar does not show it.
    QPushButton* button(NavigatorButton kind) const;

private:
    void press(NavigatorButton kind);
    void run(NavigatorButton kind, TableSet& set);
    void followSet();

    struct Shown {
        NavigatorButton kind;
        QPushButton* button;
    };
    DataSource* source_ = nullptr;
    FailureReporter* failures_ = nullptr;
    std::vector<Shown> buttons_;
};
