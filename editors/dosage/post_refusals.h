#pragma once

#include "data/table_set.h"

// Watches a table set for the refusals it shows in a box of its own, so that a step
// that posts can tell them from failures nobody has shown yet.
class PostRefusalWatch {
public:
    explicit PostRefusalWatch(TableSet& set) : set_(set), previous_(set.OnPostError) {
        set.OnPostError = [this](TableSet& refused, const TableSetError& error) {
            shown_ = bool(previous_); // the set's own handler shows the refusal
            if (previous_) previous_(refused, error);
        };
    }
    ~PostRefusalWatch() { set_.OnPostError = previous_; }
    PostRefusalWatch(const PostRefusalWatch&) = delete;
    PostRefusalWatch& operator=(const PostRefusalWatch&) = delete;

    bool shown() const { return shown_; }

private:
    TableSet& set_;
    decltype(TableSet::OnPostError) previous_;
    bool shown_ = false;
};
