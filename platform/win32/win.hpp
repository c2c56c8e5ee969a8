#pragma once

// <windows.h> for this backend. Its MessageBox macro would rename the platform's MessageBox.

#include <windows.h>

#undef MessageBox
