#include "drivers/texts.h"

#include "platform/text.h"

namespace Kestrova::Quarn {

using Platform::kAnsiCodePage;

std::u16string widen(std::string_view text) {
    std::u16string wide(Platform::multiByteToWide(kAnsiCodePage, text, {}), 0);
    Platform::multiByteToWide(kAnsiCodePage, text, wide);
    return wide;
}

std::string narrow(std::u16string_view text) {
    std::string bytes(Platform::wideToMultiByte(kAnsiCodePage, text, {}), 0);
    Platform::wideToMultiByte(kAnsiCodePage, text, bytes);
    return bytes;
}

} // namespace Kestrova::Quarn
