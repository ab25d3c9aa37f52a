#pragma once

#include <QString>

// The total written out digit by digit in Chinese capitals: every digit with its own unit, zeros kept,
// "零元零角零分" for zero, 负 in front of a negative amount.
QString MoneyToCapitals(double amount);
