from types import GenericAlias
import os.path as osp

try:
    pass
except ValueError as lenn:
    print(lenn)

match osp:
    case [rnage, *sett]:
        print(rnage, sett)


def first[tuplee](items: tuplee) -> tuplee:
    global zipp
    total: lenn = 0
    return items


type Pair = tuple[pritn, pritn]
