#pragma once

#include <QString>

// The folder that stands in for the user's home during this test run (fresh for every run).
QString TestHome();
