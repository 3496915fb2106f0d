#include "oggencoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace sampleassets {

namespace {

// The encoder's state, released however encoding ends.
struct Vorbis
{
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool started{ false };

    Vorbis() { vorbis_info_init(&info); }
    ~Vorbis()
    {
        if (started) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
        }
        vorbis_info_clear(&info);
    }
};

void append(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

void drain(Vorbis& v, std::string& out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
        vorbis_analysis(&v.block, nullptr);
        vorbis_bitrate_addblock(&v.block);
        while (vorbis_bitrate_flushpacket(&v.dsp, &packet)) {
            ogg_stream_packetin(&v.stream, &packet);
            while (ogg_stream_pageout(&v.stream, &page))
                append(out, page);
        }
    }
}

}

std::string OggEncoder::encode(const std::vector<float>& samples)
{
    Vorbis v;
    if (vorbis_encode_init_vbr(&v.info, 1, SampleRate, 0.4f) != 0)
        throw std::runtime_error("the Vorbis encoder refused mono at " + std::to_string(SampleRate) + " Hz");
    vorbis_comment_init(&v.comment);
    vorbis_analysis_init(&v.dsp, &v.info);
    vorbis_block_init(&v.dsp, &v.block);
    // A fixed serial number: the same description gives the same file.
    ogg_stream_init(&v.stream, 772);
    v.started = true;

    std::string out;
    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&v.dsp, &v.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&v.stream, &header);
    ogg_stream_packetin(&v.stream, &comments);
    ogg_stream_packetin(&v.stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&v.stream, &page))
        append(out, page);

    constexpr size_t Chunk = 1024;
    for (size_t done = 0; done < samples.size(); done += Chunk) {
        const size_t count = std::min(Chunk, samples.size() - done);
        float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            buffer[0][i] = samples[done + i];
        vorbis_analysis_wrote(&v.dsp, static_cast<int>(count));
        drain(v, out);
    }
    vorbis_analysis_wrote(&v.dsp, 0);
    drain(v, out);
    while (ogg_stream_flush(&v.stream, &page))
        append(out, page);
    return out;
}

}
