// The steps of decoding a PDF image (TPDFList::DecodeImage): the check of
// its layout, the decoders of the image filters that follow the stream
// filters (run length, CCITT fax, JPEG, JBIG2) and the undoing of its
// predictor.
#pragma once

#include <cstdint>
#include <vector>

#include "rasterctl/pdf/pdf_document.h"

// The image's size, bits and palette within what the reader decodes.
bool PdfImageLayoutValid(const TPDFImage& img);
// The bytes of the image's rows before its predictor is undone.
int64_t PdfPredictedBytes(const TPDFImage& img);

// Each decodes data into pixels; damaged becomes true when the data ends
// early or the decoder found it damaged (rows missing are 0, white or grey
// as the filter gives them). False when the filter cannot decode the image.
bool DecodeRunLengthImage(const std::vector<uint8_t>& data, int64_t predicted,
                          std::vector<uint8_t>& pixels, bool& damaged);
bool DecodeCcittImage(const TPDFImage& img, const std::vector<uint8_t>& data,
                      std::vector<uint8_t>& pixels, bool& damaged);
// A JPEG sets the image's components and bits to what it holds;
// apply_decode becomes false when the dictionary's Decode does not fit them.
bool DecodeDctImage(TPDFImage& img, std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
                    bool& damaged, bool& apply_decode);
bool DecodeJbig2Image(const TPDFImage& img, const std::vector<uint8_t>& globals,
                      const std::vector<uint8_t>& data, std::vector<uint8_t>& pixels,
                      bool& damaged);

// Predictor 2 or a PNG predictor undone; pixels then hold the image's rows.
void UndoImagePredictor(const TPDFImage& img, std::vector<uint8_t>& pixels);
