# Cut-scene videos of the pack: each is one picture drawn as SVG under
# art/cutscene, rendered by kwart, then moved (a slow push-in or pan) and
# faded in and out by ffmpeg into 512x384 VP8 WebM at 25 fps, written into
# the staged pack's videos/ after the pack source is staged. ffmpeg writes
# a ".part" file that is renamed when complete, so an interrupted build
# never leaves a cut video that looks made.
find_program(KW_FFMPEG ffmpeg REQUIRED)
set(KW_CUTSCENE_FRAMES ${CMAKE_BINARY_DIR}/cutscene_frames)
set(KW_CUTSCENE_FF ${KW_FFMPEG} -hide_banner -loglevel error -y -nostdin -threads 2)
set(KW_CUTSCENE_VP8 -c:v libvpx -b:v 600k -g 25 -keyint_min 25 -auto-alt-ref 0 -lag-in-frames 0 -pix_fmt yuv420p -f webm)
set(KW_CUTSCENE_VIDEOS)
# name, frame count, the zoompan motion
function(kw_cutscene_video name frames motion)
  set(svg ${CMAKE_CURRENT_SOURCE_DIR}/art/cutscene/${name}.svg)
  set(webm ${KW_PACK_DIR}/videos/${name}.webm)
  math(EXPR fade_out_start "${frames} * 40 - 400")
  set(filter "zoompan=${motion}:d=${frames}:s=512x384:fps=25,fade=t=in:st=0:d=0.4,fade=t=out:st=${fade_out_start}ms:d=0.4,format=yuv420p")
  add_custom_command(OUTPUT ${webm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KW_CUTSCENE_FRAMES} ${KW_PACK_DIR}/videos
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 $<TARGET_FILE:kwart> ${KW_CUTSCENE_FRAMES} ${svg}
    COMMAND ${KW_CUTSCENE_FF} -i ${KW_CUTSCENE_FRAMES}/${name}.png -vf ${filter} -frames:v ${frames} ${KW_CUTSCENE_VP8} ${webm}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${webm}.part ${webm}
    DEPENDS kwart ${svg} ${CMAKE_CURRENT_SOURCE_DIR}/cutscenes.cmake ${KW_PACK_GENERATED}
    COMMENT "Making cut-scene video ${name}" VERBATIM)
  set(KW_CUTSCENE_VIDEOS ${KW_CUTSCENE_VIDEOS} ${webm} PARENT_SCOPE)
endfunction()

kw_cutscene_video(cutscene_intro_1 60 "z='1+0.0012*on':x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)'")
kw_cutscene_video(cutscene_intro_2 50 "z='1.12':x='(iw-iw/zoom)*on/49':y='(ih-ih/zoom)/2'")
