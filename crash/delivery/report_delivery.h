#pragma once

// The delivery of one report: its files, the e-mail, the web upload, and what a failure
// leaves behind.
//   crash/delivery/report_delivery.h: DeliverJob, KeepFailedArchive, kKeptArchives.

#include "crash/delivery/delivery_job.h"

// Archives of failed deliveries kept beside the log file.
inline constexpr std::size_t kKeptArchives = 10;

// Writes the files, sends by e-mail and by the web as configured, shows the result box when
// switched on and deletes the temporary files. True when every configured method succeeded.
bool DeliverJob(TDeliveryJob& job);

// Moves the archive beside the log file under its name with the attachment suffixes, and
// deletes the oldest ".zip" files of that folder (first by name) beyond kKeptArchives.
void KeepFailedArchive(const TDeliveryJob& job);
