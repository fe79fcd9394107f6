#pragma once
#include <QString>

// For the installation test only: with BROVINTA_TEST=startup-report the started program prints
// what it found (its folder, the tests listed on the testing tab, its help, whether Qt's texts
// are Russian) and quits. Returns whether that mode is on.
bool startupReportRequested();
QString startupReport();
