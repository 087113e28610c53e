#pragma once

// What a delivery needs from its progress window. The window itself belongs to the dialogs;
// a delivery without one (a console program, progress switched off) uses the silent kind.
//   crash/delivery/delivery_progress.h: TDeliveryProgress, TSilentProgress.
// The delivering thread calls these from wherever it runs: a window forwards them to the
// interface thread.

#include <string>

class TDeliveryProgress {
public:
    virtual ~TDeliveryProgress() = default;
    // Opens the window; false when it could not be shown (the delivery goes on without it).
    virtual bool Show() = 0;
    // The status line: one of the send texts, with the recipient prefix during e-mail.
    virtual void SetStatus(const std::string& text) = 0;
    // Per cent of the bytes sent.
    virtual void SetPosition(int percent) = 0;
    // True once the user asked to stop the delivery.
    virtual bool Cancelled() const = 0;
    virtual void Close() = 0;
    // True while the window is open (failures are then shown in a box of their own).
    virtual bool IsOpen() const = 0;
};

class TSilentProgress final : public TDeliveryProgress {
public:
    bool Show() override { return false; }
    void SetStatus(const std::string&) override {}
    void SetPosition(int) override {}
    bool Cancelled() const override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
};
