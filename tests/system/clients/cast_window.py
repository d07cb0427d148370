#!/usr/bin/python3
# Finds the program's client area in frames of raw RGB, one after another in
# a file (cast_window.py FILE WIDTH HEIGHT), and prints it for each frame as
# "X Y W H", or "none". The area is told by its blue: the strip along its top
# (a bevel of 3 round its blue) and the bar down its left side (from 65
# pixels down, a bevel of 1), which runs to the area's bottom edge.
import sys

BLUE = b'\x00\x00\xff'
STRIP_RUN = 400  # blue pixels in a row: the strip, not the window icon


def find_window(frame, width, height):
    stride = width * 3
    for y in range(height):
        row = frame[y * stride:(y + 1) * stride]
        start = row.find(BLUE * STRIP_RUN)
        while start >= 0 and start % 3:
            start = row.find(BLUE * STRIP_RUN, start + 1)
        if start < 0:
            continue
        end = start
        while end + 3 <= len(row) and row[end:end + 3] == BLUE:
            end += 3
        left, right = start // 3 - 3, end // 3 + 3   # right: one past the area
        top = y - 3
        bar = (left + 4) * 3
        bottom = top + 65
        if bottom >= height or frame[bottom * stride + bar:bottom * stride + bar + 3] != BLUE:
            continue
        while bottom + 1 < height and frame[(bottom + 1) * stride + bar:(bottom + 1) * stride + bar + 3] == BLUE:
            bottom += 1
        return f'{left} {top} {right - left} {bottom + 1 - top}'
    return 'none'


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    size = width * height * 3
    found = False
    with open(path, 'rb') as f:
        while True:
            frame = f.read(size)
            if len(frame) < size:
                break
            print(find_window(frame, width, height))
            found = True
    if not found:
        print('none')
    return 0


if __name__ == '__main__':
    sys.exit(main())
