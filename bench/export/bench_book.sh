#!/usr/bin/env bash
# A whole book saved as audio in chapters, against the espeak-ng program on the same text:
#
#     scripts/bench.sh export/bench_book.sh [characters] [formats] [jobs...]
#
# characters: the book's length (default 300000), 30 chapters of prose; formats: any of
# wav,opus,mp3 (default all three); jobs: the --jobs values to measure (default 1 2 4; the
# speed-up over espeak-ng is judged at the default, one per core).
#
# Side by side, in one run, each measured with /usr/bin/time -v (wall-clock time, processor time
# of the process and the processes it waited for, and its peak resident memory):
#   - WAV: `espeak-ng -w` on the book's text against `lectavo --export DIR --chapters
#     --format wav`; goal: 1.8 times as fast;
#   - Opus and MP3: `espeak-ng --stdout | opusenc --bitrate 32` and `| lame -V 5` (the bit
#     rates of lectavo's normal quality) against `--format opus` and `--format mp3`; goal: 1.5
#     times as fast;
#   - peak memory of every lectavo run; goal: under 200 MB.
# The machine's load average is printed before and after. Exit status 1 when a goal is missed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${LECTAVO_BUILD_DIR:-$root/build}" && pwd)
lectavo="$build/lectavo"
[ -x "$lectavo" ] || { echo "no $lectavo: build lectavo, lectavo-export, lectavo-speech" >&2; exit 2; }
for tool in espeak-ng opusenc lame /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "bench_book: $tool is missing (scripts/deps.txt)" >&2; exit 2; }
done
chars=${1:-300000}
formats=${2:-wav,opus,mp3}
shift $(( $# > 2 ? 2 : $# ))
jobs_list=("$@")
[ ${#jobs_list[@]} -gt 0 ] || jobs_list=(1 2 4)
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The book: Markdown (each "# Chapter" heading is a chapter for lectavo) and the same words as
# plain text for espeak-ng (the headings as lines of their own).
python3 - "$chars" "$work/book.md" "$work/book.txt" <<'EOF'
import random, sys
chars, md_path, txt_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
random.seed(7)
subjects = ["The old miller", "A small boat", "Nobody in the village", "She", "The rain",
            "He", "The bell", "A lantern", "The market", "Two fishermen"]
verbs = ["crept slowly across", "drifted past", "could not remember", "opened", "fell on",
         "counted the steps to", "rang over", "burned in", "closed early near", "slept beside"]
objects = ["the stone bridge", "the mill", "the letter in the drawer", "the empty house",
           "the top of the tower", "the 214 steps", "the evening market", "the green hills"]
ends = [".", ".", ".", "!", "?", ", and nobody said a word.", ", while the wind rose."]
chapters = 30
per = chars // chapters
md, txt = [], []
for c in range(chapters):
    title = "Chapter %d" % (c + 1)
    md.append("# " + title + "\n\n")
    txt.append(title + "\n\n")
    body, para = "", ""
    while len(body) < per - len(title) - 4:
        s = " ".join([random.choice(subjects), random.choice(verbs), random.choice(objects)])
        para += s + random.choice(ends) + " "
        if random.random() < 0.2:
            body += para.strip() + "\n\n"
            para = ""
    body += para.strip() + "\n\n"
    md.append(body)
    txt.append(body)
open(md_path, "w").write("".join(md))
open(txt_path, "w").write("".join(txt))
EOF

# Runs a command under /usr/bin/time -v; prints "wall cpu maxrss_kb".
measure() {
    local log="$work/time.log"
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/err.log" || {
        echo "bench_book: failed: $*" >&2
        cat "$work/err.log" >&2
        exit 1
    }
    python3 - "$log" <<'EOF'
import re, sys
t = open(sys.argv[1]).read()
def field(name):
    return re.search(re.escape(name) + r":\s*(\S+)", t).group(1)
wall = field("Elapsed (wall clock) time (h:mm:ss or m:ss)")
parts = [float(p) for p in wall.split(":")]
seconds = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
print("%.2f %.2f %s" % (seconds, cpu, field("Maximum resident set size (kbytes)")))
EOF
}

pipe_opus() { espeak-ng -v en-us -s 175 --stdout -f "$work/book.txt" | opusenc --quiet --bitrate 32 - "$work/pipe.opus"; }
pipe_mp3() { espeak-ng -v en-us -s 175 --stdout -f "$work/book.txt" | lame --quiet -V 5 - "$work/pipe.mp3"; }
export -f pipe_opus pipe_mp3
export work

ours() { # format jobs
    rm -rf "$work/out"
    measure "$lectavo" --export "$work/out" --chapters --format "$1" --voice en-us --speed 175 \
        --jobs "$2" "$work/book.md"
}

echo "book: $(wc -c <"$work/book.txt") bytes of text, 30 chapters; $cores cores"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Warm-up: the voice data and the programs in the page cache.
espeak-ng -v en-us -s 175 -w "$work/warm.wav" "Warming up." >/dev/null
failed=0
printf '%-34s %9s %9s %9s %8s\n' "run" "wall s" "cpu s" "peak MB" "speed-up"
for format in ${formats//,/ }; do
    case $format in
    wav) reference=(espeak-ng -v en-us -s 175 -w "$work/espeak.wav" -f "$work/book.txt")
         label="espeak-ng -w"; goal=1.8 ;;
    opus) reference=(bash -c pipe_opus); label="espeak-ng | opusenc"; goal=1.5 ;;
    mp3) reference=(bash -c pipe_mp3); label="espeak-ng | lame"; goal=1.5 ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
    esac
    read -r rwall rcpu rmem < <(measure "${reference[@]}")
    printf '%-34s %9s %9s %9d\n' "$label" "$rwall" "$rcpu" $((rmem / 1024))
    for j in "${jobs_list[@]}"; do
        read -r wall cpu mem < <(ours "$format" "$j")
        ratio=$(python3 -c "print('%.2f' % ($rwall / $wall))")
        printf '%-34s %9s %9s %9d %8s\n' "lectavo $format --jobs $j" "$wall" "$cpu" \
            $((mem / 1024)) "$ratio"
        if [ $((mem / 1024)) -ge 200 ]; then
            echo "  peak memory over 200 MB" >&2
            failed=1
        fi
        if [ "$j" = "$cores" ] && python3 -c "import sys; sys.exit(0 if $ratio < $goal else 1)"; then
            echo "  below the goal of $goal times $label" >&2
            failed=1
        fi
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $failed
