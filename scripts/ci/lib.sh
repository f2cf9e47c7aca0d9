# What the CI jobs of this folder share; read by each of them with `.`.
#
# A job runs at the top of the checkout it gates, with `vorlix` on PATH and
#   BASELINES    an absolute path outside the checkout: the folder the main
#                branch's job keeps (the CI's cache or artifacts) and the
#                other jobs fetch first;
#   BRANCH       the branch the job runs for (empty for a merge request);
#   MAIN_BRANCH  the branch whose runs keep the baselines (main by default).
# It writes below $BASELINES alone, runs vorlix in folders of the checkout
# alone, and copies a configuration only where it is a regular file of the
# checkout.

nl='
'
status=0
main_branch=${MAIN_BRANCH:-main}
branch=${BRANCH?BRANCH: set it to the branch the job runs for (empty for a merge request)}

say() { printf '%s\n' "$*" >&2; }

# Whether $1 is a plain path below the checkout's top: no empty, "." or ".."
# step, not from "/", no control character (a line break would split it).
plain() {
  case /$1/ in
    *[[:cntrl:]]* | *//* | */./* | */../*) return 1 ;;
  esac
}

# $1 as shown in the log: its control characters as "?".
shown() { printf '%s' "$1" | tr '[:cntrl:]' '?'; }

top=$(pwd -P)
case $top in /) inside_top=/ ;; *) inside_top=$top/ ;; esac

# Whether the folder $1 (a path from the top) leads to a folder of the
# checkout, links followed; prints where it leads.
leads_inside() {
  lead=$(cd "./$1" 2>/dev/null && pwd -P) || return 1
  printf '%s\n' "$lead"
  case $lead/ in "$inside_top"*) return 0 ;; esac
  return 1
}

case ${BASELINES:-} in
  /*) ;;
  *) say "BASELINES must be an absolute path outside the checkout, not '${BASELINES:-}'"; exit 2 ;;
esac

# On the main branch, the folder of the baselines is made; on any branch, it
# must lie outside the checkout, where the change cannot replace what it holds.
baselines_ready() {
  # As written, and where it leads once made, links followed.
  for kept_at in "$BASELINES" "$(cd "$BASELINES" 2>/dev/null && pwd -P)"; do
    case ${kept_at:+$kept_at/} in
      "$inside_top"* | "${PWD%/}/"*)
        say "BASELINES ($BASELINES) lies inside the checkout: keep it outside, where a change cannot write"
        return 1 ;;
    esac
  done
  if [ "$branch" = "$main_branch" ] && [ ! -d "$BASELINES" ]; then
    mkdir -p "$BASELINES" && baselines_ready
  fi
}

# Keeps the rules of the folder $1 (its vorlix.toml, or the built-in rules)
# as the file $2: only a regular file of the checkout is copied.
keep_rules() {
  own=$1/vorlix.toml
  if [ -L "$own" ]; then
    say "$(shown "$own") is a symbolic link: only a regular file of the checkout is kept as the rules; not gated"
    return 1
  elif [ -f "$own" ]; then
    cp "./$own" "$2"
  elif [ -e "$own" ]; then
    say "$(shown "$own") is no regular file: not gated"
    return 1
  else
    echo 'version = "5.0"' > "$2"
  fi
}

# The globs that leave out each folder of $inner inside the folder $1 ("."
# for the top): one a line.
inner_globs() {
  printf '%s\n' "$inner" | OUTER=$1 awk '
    BEGIN { outer = ENVIRON["OUTER"]; p = outer == "." ? "" : outer "/" }
    $0 != "" && $0 != outer && substr($0, 1, length(p)) == p {
      s = substr($0, length(p) + 1); gsub(/[][\\*?{}!]/, "\\\\&", s); print s "/**"
    }'
}

# Gates the folder $1 ("." for the top, over what no folder of $folders
# holds): on the main branch takes its baseline and keeps its rules below
# $BASELINES/$kind (the top's below $BASELINES/top); on a change gates it
# against them, or by the built-in rules where the main branch has none.
gate_folder() {
  dir=$1
  if [ "$dir" = . ]; then
    keep=$BASELINES/top label=". (what no $what listed holds)"
  elif plain "$dir"; then
    keep=$BASELINES/$kind/$dir label=$dir
  else
    say "'$(shown "$dir")' is no plain path below the top: not gated"
    status=1
    return
  fi
  if [ ! -d "$dir" ]; then
    echo "==> $label: no folder here, passed over"
    return
  fi
  if ! lead=$(leads_inside "$dir"); then
    if [ -n "$lead" ]; then
      say "$(shown "$dir") leads out of the checkout (to $(shown "$lead")): not gated"
    else
      say "$(shown "$dir") cannot be entered: not gated"
    fi
    status=1
    return
  fi
  set -f
  IFS=$nl
  set --
  for glob in $(inner_globs "$dir"); do set -- "$@" --ignore "$glob"; done
  IFS=$default_ifs
  set +f
  echo "==> $label"
  if [ "$branch" = "$main_branch" ]; then
    mkdir -p "$keep" && keep_rules "$dir" "$keep/vorlix.toml" || { status=1; return; }
    (cd "./$dir" && vorlix report --config "$keep/vorlix.toml" --plugins "$plugins" $allow_empty "$@" \
      --output.json.path "$keep/baseline.json" --output.html.path /dev/null) || status=1
  elif [ -f "$keep/baseline.json" ]; then
    (cd "./$dir" && vorlix check --config "$keep/vorlix.toml" --plugins "$plugins" $allow_empty "$@" \
      --baseline "$keep/baseline.json" ${format:+--output-format "$format"}) || status=1
  else
    (cd "./$dir" && vorlix check --config "$BASELINES/vorlix.toml" --plugins "$plugins" $allow_empty "$@" \
      ${format:+--output-format "$format"}) || status=1
  fi
}

# Gates each folder of $found (one a line; on a change, those of the main
# branch's list too) in itself, leaving out the folders inside it, and the
# top over what none of them holds; the main branch keeps its list. Ends the
# job with its status.
gate_folders() {
  baselines_ready || exit 1
  # A folder's run leaves out the folders inside it that the main branch
  # listed: a change that makes a folder a project or package of its own is
  # still judged where the main branch judged its files, against that
  # baseline, and in the new folder as well, until the main branch lists it.
  if [ "$branch" = "$main_branch" ]; then
    folders=$found inner=$found
    { printf '%s\n' "$folders" > "$BASELINES/list" && echo 'version = "5.0"' > "$BASELINES/vorlix.toml"; } || exit 1
  elif [ -f "$BASELINES/list" ] && [ -f "$BASELINES/vorlix.toml" ]; then
    folders=$(printf '%s\n' "$found" | cat - "$BASELINES/list" | LC_ALL=C sort -u)
    inner=$(cat "$BASELINES/list")
  else
    say "no baselines in $BASELINES: run this job on main first"
    exit 1
  fi
  allow_empty=--allow-empty
  case $folders in
    *[!$nl]*) ;;
    *) [ -z "$nothing_listed" ] || { say "$nothing_listed"; allow_empty=; } ;;
  esac
  set -f
  IFS=$nl
  for dir in $folders .; do
    [ -n "$dir" ] || continue
    IFS=$default_ifs
    set +f
    gate_folder "$dir"
    set -f
    IFS=$nl
  done
  IFS=$default_ifs
  set +f
  exit $status
}

# The --format option of a job: the format check prints its findings in.
format=
case ${1-} in
  --format) format=${2?--format: name a format}; shift 2 ;;
  --format=*) format=${1#--format=}; shift ;;
esac
default_ifs=$IFS
