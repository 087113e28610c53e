#pragma once

// The XML copy of a log: every report with its sections turned into elements.
//   crash/log/xml_copy.h: ReportsToXml, WriteXmlCopy, XmlAttributeValue.

#include "crash/report/report_settings.h"

#include <string>
#include <string_view>
#include <vector>

class TLogFile;

// An attribute value with the characters that are special in XML (and control characters)
// written as "&#" and three decimal digits.
std::string XmlAttributeValue(std::string_view text);

// A "Doc" element holding one "Log" element per report. The section titles are those of
// the settings' text table.
std::string ReportsToXml(const std::vector<std::string>& reports, const TDadeviReportSettings& settings);

// Writes the XML copy of every report of the log; false when it could not be written.
bool WriteXmlCopy(const TLogFile& log, const std::string& xmlFileName, const TDadeviReportSettings& settings);
