#include "tools/qvprobe/ScanReport.h"

std::string ScanReportPage(const ScanSummary&) {
    return "<!DOCTYPE html>\n";
}
