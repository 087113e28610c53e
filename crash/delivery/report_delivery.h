#pragma once

// The delivery of one report: its files, the e-mail, the web upload, and what a failure
// leaves behind.
//   crash/delivery/report_delivery.h: DeliverJob, KeepFailedArchive, kKeptArchives,
//   DeliveryTimeLimit.

#include "crash/delivery/delivery_job.h"

#include <chrono>

// The whole of one try of one method, however the server answers: 120 s, or the
// milliseconds of DADEVI_DELIVERY_TIME_LIMIT_MS (tests); a try has a second more for each
// 32 KiB it sends.
std::chrono::milliseconds DeliveryTimeLimit();

// Archives of failed deliveries kept beside the log file.
inline constexpr std::size_t kKeptArchives = 10;

// Writes the files, sends by e-mail and by the web as configured, shows the result box when
// switched on and deletes the temporary files. True when every configured method succeeded.
bool DeliverJob(TDeliveryJob& job);

// Moves the archive beside the log file under its name with the attachment suffixes and a
// mark of its own (NameOfItsOwn), and deletes the oldest archives kept that way beyond
// kKeptArchives; other ".zip" files of that folder are left alone.
void KeepFailedArchive(const TDeliveryJob& job);
