#pragma once

// The BIFF version of a record layout; the values are those of the save types.
enum class BiffVersion { Biff5 = 1, Biff8 = 2 };
