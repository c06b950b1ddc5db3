// The summary of a scan as one self-contained HTML page.
#pragma once

#include <string>

#include "tools/qvprobe/ScanSummary.h"

std::string ScanReportPage(const ScanSummary& aSummary);

// How the page writes numbers for people: "12,345"; "3.4 MiB (3,567,890 bytes)";
// "12.35 s", and from a minute "1:02:03 (3,723.40 s)".
std::string ReportCount(qvuint64 aValue);
std::string ReportBytes(qvuint64 aBytes);
std::string ReportSeconds(double aSeconds);
