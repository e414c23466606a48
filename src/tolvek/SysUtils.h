#pragma once

#include <QString>

// Nine lines (each ended by CR LF) describing the operating system, for error reports.
QString GetOSDescription();
