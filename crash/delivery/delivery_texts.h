/*
 * Indices into the report settings' text table, read through TDeliveryJob::Text. They supply the
 * result box caption, the SMTP conversation's status lines and the outcome messages of a delivery.
 */
#pragma once

// The texts of the table that a delivery shows.
//   crash/delivery/delivery_texts.h: delivery_text.

#include <cstddef>

namespace delivery_text {
constexpr std::size_t ReportCaption = 0;
// The first word of each SMTP status line, followed by the server count, for example the Message
// text plus " 2/3: ".
constexpr std::size_t Message = 111;
constexpr std::size_t ResolvingDns = 112;
constexpr std::size_t Login = 113;
constexpr std::size_t Connecting = 114;
constexpr std::size_t Connected = 115;
constexpr std::size_t SendingMessage = 116;
constexpr std::size_t MessageSent = 117;
constexpr std::size_t SelectProject = 118;
constexpr std::size_t Searching = 119;
constexpr std::size_t Modifying = 120;
constexpr std::size_t Disconnecting = 121;
constexpr std::size_t Disconnected = 122;
constexpr std::size_t SentSuccessfully = 144;
constexpr std::size_t SendingFailed = 145;
constexpr std::size_t BugClosed = 146;
constexpr std::size_t UnknownError = 147;
} // namespace delivery_text
