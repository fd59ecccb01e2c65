#pragma once

#include <QString>

namespace qv {

// A number as the app's Turkish texts write it: rounded to one decimal, a whole result without
// decimals ("12", never "-0"), else one decimal with a decimal comma ("12,5"). The English screen
// shows it with a decimal point: qv::tr turns a text that is only numbers ("12,5° / 0°", "%12")
// into the English forms ("12.5° / 0°", "12%"). A value that is not finite is written as
// QString::number gives it.
QString oneDecimalText(double value);

}  // namespace qv
