/*
 * Carries out one LzoRequest: it passes stored items through or decompresses LZO1X items, and sets
 * ok only on success.
 */
#include "util/lzo_run.h"

#include <lzo/lzo1x.h>

#include "util/report_error.h"

namespace zarn {

void LzoRun(LzoRequest& request) {
    if (request.method == 1) {
        request.outputLength = request.inputLength;
        request.ok = 1;
        return;
    }
    if (request.method != 2 || request.direction != 0) return;
    // Starts as the output capacity; the decompressor reads it as the limit and overwrites it with
    // the bytes it produced.
    lzo_uint produced = request.outputLength;
    // The safe decompressor checks both buffers' bounds and needs no work memory.
    const int code = lzo1x_decompress_safe(request.input, request.inputLength, request.output,
                                           &produced, nullptr);
    // Updated even on failure, so the caller sees how far decompression got.
    request.outputLength = static_cast<uint32_t>(produced);
    if (code != LZO_E_OK) {
        ReportError("MiniLzo decompression failed: %d\n", code);
        return;
    }
    request.ok = 1;
}

}  // namespace zarn
