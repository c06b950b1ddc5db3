#!/usr/bin/env bash
# Fails when a library source includes anything but a header of its own
# layer's folder or of a layer below:
#   registry -> {mpeg, containers} -> {audio, video, image, playlist, misc} -> frame -> platform
# Every include of a project header is quoted and spelt from the repository's
# root ("frame/qvByteCursor.h"); none names tools/, tests/, bench/ or fuzz/,
# none climbs with "../", none is in angle brackets, and none crosses between
# sibling families (audio and video, mpeg and containers...). The files are
# read from the folders themselves, so the check needs nothing but bash.
#   .ci/layers.sh [ROOT]   check the tree at ROOT (default: this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

LIBRARY=(platform frame audio video image playlist misc mpeg containers registry)
ABOVE=(tools tests bench fuzz)

declare -A RANK=([platform]=0 [frame]=1 [audio]=2 [video]=2 [image]=2 [playlist]=2 [misc]=2
    [mpeg]=3 [containers]=3 [registry]=4)
declare -A PROJECT=()
for folder in "${LIBRARY[@]}" "${ABOVE[@]}"; do PROJECT[$folder]=1; done

status=0
files=0
includes=0
bad() {
    echo "layers: $1: $2" >&2
    status=1
}

check_quoted() {  # file, its folder, the included path
    local file=$1 from=$2 target=$3 to
    to=${target%%/*}
    case "$target" in
        /* | ../* | */../* | ./*) bad "$file" "includes \"$target\" (spell it from the repository root)"; return ;;
    esac
    if [ "$to" = "$target" ] || [ -z "${PROJECT[$to]:-}" ]; then
        [ -f "$target" ] || bad "$file" "includes \"$target\", which is no path from the repository root"
        return
    fi
    if [ -z "${RANK[$to]:-}" ]; then
        bad "$file" "includes \"$target\" ($to/ sits above the library)"
    elif [ "${RANK[$to]}" -gt "${RANK[$from]}" ]; then
        bad "$file" "includes \"$target\" ($from must not depend on $to)"
    elif [ "${RANK[$to]}" = "${RANK[$from]}" ] && [ "$to" != "$from" ]; then
        bad "$file" "includes \"$target\" ($from and $to are sibling families)"
    elif [ ! -f "$target" ]; then
        bad "$file" "includes \"$target\", which does not exist"
    fi
}

check_angled() {  # file, the included path
    local first=${2%%/*}
    if [ -n "${PROJECT[$first]:-}" ] || [ -f "$2" ]; then
        bad "$1" "includes <$2> (a project header is included in quotes)"
    fi
}

for folder in "${LIBRARY[@]}"; do
    [ -d "$folder" ] || { bad "$folder" "no such folder"; continue; }
    while IFS= read -r -d '' file; do
        files=$((files + 1))
        while IFS= read -r line; do
            includes=$((includes + 1))
            if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
                check_quoted "$file" "$folder" "${BASH_REMATCH[1]}"
            elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
                check_angled "$file" "${BASH_REMATCH[1]}"
            else
                bad "$file" "an include that is neither quoted nor angled: $line"
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
# A check that read nothing proves nothing.
[ "$files" -gt 0 ] && [ "$includes" -gt 0 ] || bad "." "no library source or include found"
[ "$status" = 0 ] && echo "layers: $includes includes in $files files run one way, none between siblings"
exit "$status"
