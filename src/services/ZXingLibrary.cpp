/*
 * Forwards the ZXing calls the services make to the shared library, which is opened only when one
 * first needs it. Each forward looks up its mangled name once and keeps the address in a
 * function-local static.
 */
#include "services/ZXingLibrary.h"

#include "platform/SharedLibrary.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>
#include <ZXing/ZXVersion.h>

static_assert(ZXING_VERSION_MAJOR == 1 && ZXING_VERSION_MINOR == 4, "the library's name carries its version");

namespace {

SharedLibrary g_zxing("libZXing.so.2");

} // namespace

bool ZXingLibrary::isOpen()
{
    return g_zxing.isOpen();
}

namespace ZXing {

Results ReadBarcodes(const ImageView &buffer, const DecodeHints &hints)
{
    // Nothing checks this function type against the symbol, so name and type must be changed
    // together.
    static const auto read = g_zxing.function<Results (*)(const ImageView &, const DecodeHints &)>(
        "_ZN5ZXing12ReadBarcodesERKNS_9ImageViewERKNS_11DecodeHintsE");
    return read(buffer, hints);
}

BitMatrix MultiFormatWriter::encode(const std::string &contents, int width, int height) const
{
    // The object goes in as the first argument, which is how the platform's C++ ABI passes this.
    static const auto encode = g_zxing.function<BitMatrix (*)(const MultiFormatWriter *, const std::string &, int, int)>(
        "_ZNK5ZXing17MultiFormatWriter6encodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEii");
    return encode(this, contents, width, height);
}

std::string Result::utf8() const
{
    static const auto utf8 = g_zxing.function<std::string (*)(const Result *)>("_ZNK5ZXing6Result4utf8B5cxx11Ev");
    return utf8(this);
}

} // namespace ZXing
