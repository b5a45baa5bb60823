# Demo and test videos, made with ffmpeg into <bin>/videos at build time:
# an opaque WebM, a translucent WebM pair (colour and alpha), an Ogg Theora
# video and a translucent Theora pair, all 4:2:0, 320x240, 3 s at 25 fps
# with a key frame every second; a WebM and an Ogg file whose audio stream
# comes first; and a 1024x768 WebM for the benchmark.
find_program(KW_FFMPEG ffmpeg REQUIRED)
set(KW_VIDEO_DIR ${KW_BIN_DIR}/videos)
set(KW_FF ${KW_FFMPEG} -hide_banner -loglevel error -y -nostdin)
set(KW_VP8 -c:v libvpx -b:v 300k -g 25 -keyint_min 25 -auto-alt-ref 0 -lag-in-frames 0 -pix_fmt yuv420p)
set(KW_THEORA -c:v libtheora -q:v 6 -g 25 -pix_fmt yuv420p)
set(KW_COLOUR_SRC -f lavfi -i testsrc=size=320x240:rate=25:duration=3)
# Left half transparent, right half opaque, a soft band in the middle; a
# blinking corner keeps every frame distinct (Theora drops repeated ones).
set(KW_ALPHA_SRC -f lavfi -i "color=c=black:size=320x240:rate=25:duration=3,format=gray,geq=lum='if(lt(Y,8)*lt(X,8),mod(N*16,256),if(lt(X,144),0,if(gt(X,176),255,(X-144)*8)))'")
set(KW_TONE_SRC -f lavfi -i sine=frequency=440:duration=3:sample_rate=44100)

set(KW_VIDEO_OUTPUTS)
function(kw_video name)
  add_custom_command(OUTPUT ${KW_VIDEO_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KW_VIDEO_DIR}
    COMMAND ${KW_FF} ${ARGN} ${KW_VIDEO_DIR}/${name}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${KW_VIDEO_DIR}/${name}.part ${KW_VIDEO_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/videos.cmake
    COMMENT "Making video ${name}" VERBATIM)
  set(KW_VIDEO_OUTPUTS ${KW_VIDEO_OUTPUTS} ${KW_VIDEO_DIR}/${name} PARENT_SCOPE)
endfunction()

kw_video(opaque.webm ${KW_COLOUR_SRC} ${KW_VP8} -f webm)
kw_video(colour.webm -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 ${KW_VP8} -f webm)
kw_video(alpha.webm ${KW_ALPHA_SRC} ${KW_VP8} -f webm)
# The same alpha at 10 frames a second: the tracks of a pair change apart.
kw_video(alpha10.webm -f lavfi -i "color=c=black:size=320x240:rate=10:duration=3,format=gray,geq=lum='if(lt(Y,8)*lt(X,8),mod(N*16,256),if(lt(X,144),0,if(gt(X,176),255,(X-144)*8)))'" ${KW_VP8} -f webm)
kw_video(oneframe.webm -f lavfi -i testsrc=size=64x48:rate=25:duration=1 -frames:v 1 ${KW_VP8} -f webm)
kw_video(audiofirst.webm ${KW_TONE_SRC} ${KW_COLOUR_SRC} -map 0:a -map 1:v -c:a libvorbis ${KW_VP8} -f webm)
kw_video(opaque.ogv ${KW_COLOUR_SRC} ${KW_THEORA} -f ogg)
kw_video(colour.ogv -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 ${KW_THEORA} -f ogg)
kw_video(alpha.ogv ${KW_ALPHA_SRC} ${KW_THEORA} -f ogg)
kw_video(audiofirst.ogv ${KW_TONE_SRC} ${KW_COLOUR_SRC} -map 0:a -map 1:v -c:a libvorbis ${KW_THEORA} -f ogg)
kw_video(small.ogv -f lavfi -i testsrc=size=64x48:rate=10:duration=1 ${KW_THEORA} -f ogg)
kw_video(bench1024.webm -f lavfi -i testsrc2=size=1024x768:rate=25:duration=4
  -c:v libvpx -b:v 2M -g 50 -auto-alt-ref 0 -lag-in-frames 0 -pix_fmt yuv420p -f webm)
add_custom_target(kw_videos ALL DEPENDS ${KW_VIDEO_OUTPUTS})
