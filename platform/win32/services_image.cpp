// Images decoded by the Windows Imaging Component.
#include <wincodec.h>

#include <thread>

#include "app.hpp"
#include "com.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

const GUID& container_of(core::ImageFormat format) {
    switch (format) {
        case core::ImageFormat::png:
            return GUID_ContainerFormatPng;
        case core::ImageFormat::jpeg:
            return GUID_ContainerFormatJpeg;
        case core::ImageFormat::ico:
            return GUID_ContainerFormatIco;
    }
    return GUID_ContainerFormatPng;
}

Result<ImagePixels> decode(IWICImagingFactory* factory, core::ImageFormat format,
                           std::span<const std::uint8_t> bytes) {
    const auto damaged = [](HRESULT hr) {
        return fail("the image cannot be decoded: " + hresult_code(hr));
    };
    ComPtr<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.GetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()));
    }
    // The decoder of that format alone: one found from the stream could be any installed codec.
    ComPtr<IWICBitmapDecoder> decoder;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateDecoder(container_of(format), nullptr, decoder.GetAddressOf());
    }
    if (SUCCEEDED(hr)) {
        hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    }
    ComPtr<IWICBitmapFrameDecode> frame;
    if (SUCCEEDED(hr)) {
        hr = decoder->GetFrame(0, frame.GetAddressOf());
    }
    UINT width = 0;
    UINT height = 0;
    if (SUCCEEDED(hr)) {
        hr = frame->GetSize(&width, &height);
    }
    if (FAILED(hr)) {
        return damaged(hr);
    }
    // Before any pixel is decoded.
    if (auto size = core::check_image_size(width, height); !size) {
        return std::unexpected(size.error());
    }
    ComPtr<IWICFormatConverter> converter;
    hr = factory->CreateFormatConverter(converter.GetAddressOf());
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppRGBA,
                                   WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
    }
    ImagePixels pixels{static_cast<int>(width), static_cast<int>(height), {}};
    pixels.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    if (SUCCEEDED(hr)) {
        hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.rgba.size()),
                                   pixels.rgba.data());
    }
    if (FAILED(hr)) {
        return damaged(hr);
    }
    return pixels;
}

Result<ImagePixels> decode_in_apartment(core::ImageFormat format,
                                        std::span<const std::uint8_t> bytes) {
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Result<ImagePixels> pixels = fail("no image decoder: " + hresult_code(joined));
    if (SUCCEEDED(joined)) {
        ComPtr<IWICImagingFactory> factory;
        const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(factory.GetAddressOf()));
        pixels = FAILED(hr) ? fail("no image decoder: " + hresult_code(hr))
                            : decode(factory.Get(), format, bytes);
        factory.Reset();
        CoUninitialize();
    }
    return pixels;
}

}  // namespace

// On a thread of its own, with a COM apartment of its own: a large image takes a good part of
// a second. The answer is posted to the UI thread, and the call it holds goes there too.
void WinServiceHost::decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                                  ImageDone done) {
    std::thread([&app = app_, format, bytes = std::move(bytes), done = std::move(done)]() mutable {
        auto pixels = decode_in_apartment(format, bytes);
        bytes = {};
        app.post([done = std::move(done), pixels = std::move(pixels)]() mutable {
            done(std::move(pixels));
        });
    }).detach();
}

}  // namespace platform::win32
