#pragma once

// Where the editors' controls hand on an error that none of their own steps catches.
// The editors own this interface so that a grid needs nothing of the window above it;
// whoever builds the editors points it at the program's global exception handling.
class FailureReporter {
public:
    virtual ~FailureReporter() = default;
    // Called inside the catch block of the error, which it takes over.
    virtual void reportFailure() = 0;
};
