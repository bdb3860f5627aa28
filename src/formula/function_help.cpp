// Help texts of the formula language, written from what the built-ins compute.
#include "formula/function_help.h"

#include <unordered_map>

#include "common/paths.h"

namespace corvane {
namespace {

// Names known to the function table, in its order.
const std::vector<FunctionHelp> kFunctionHelp = {
    // --- statement words, instrument information and bar fields ---
    {"DRAWK", "是否同时画K线", "DRAWK:=TRUE;",
     "写TRUE时本指标窗口同时画出K线，写其它值则不画；不写时由图表决定。", "DRAWK:=FALSE;"},
    {"TECHNAME", "指标名称", "TECHNAME:=名称;", "指标的简称，显示在窗口标题上。", "TECHNAME:=MACD;"},
    {"TECHTITLE", "指标描述", "TECHTITLE:=描述;", "指标的中文说明，显示在公式树上。", "TECHTITLE:=平滑异同平均;"},
    {"INDEXA", "大盘成交额", "INDEXA",
     "取程序目录下大盘数据文件（代码小于600000用399001.bin，否则用999999.bin）的成交额，按K线末端对齐。",
     "DE:INDEXA/10000;"},
    {"INDEXADV", "大盘上涨家数", "INDEXADV", "大盘数据文件中的上涨家数，按K线末端对齐。",
     "差:INDEXADV-INDEXDEC;"},
    {"INDEXDEC", "大盘下跌家数", "INDEXDEC", "大盘数据文件中的下跌家数，按K线末端对齐。",
     "比:INDEXADV/INDEXDEC;"},
    {"INDEXC", "大盘收盘价", "INDEXC", "大盘数据文件中的收盘价（文件中的数除以100）。", "强弱:C/INDEXC;"},
    {"INDEXH", "大盘最高价", "INDEXH", "大盘数据文件中的最高价（文件中的数除以100）。", "X:INDEXH;"},
    {"INDEXL", "大盘最低价", "INDEXL", "大盘数据文件中的最低价（文件中的数除以100）。", "X:INDEXL;"},
    {"INDEXO", "大盘开盘价", "INDEXO", "大盘数据文件中的开盘价（文件中的数除以100）。", "X:INDEXO;"},
    {"INDEXV", "大盘成交量", "INDEXV", "大盘数据文件中的成交量（文件中的数除以100）。", "X:MA(INDEXV,5);"},
    {"CAPITAL", "流通盘", "CAPITAL",
     "财务数据第7项除以100，是一个数值。期货品种没有财务数据，由图表取该合约最新的持仓量"
     "（数据文件第一数量列）作为CAPITAL；没有持仓量数据时出错。",
     "换手:VOL/CAPITAL*100;"},
    {"TOTALCAPITAL", "总股本", "TOTALCAPITAL",
     "财务数据第1项除以100，是一个数值。期货品种同CAPITAL，取最新持仓量。", "X:VOL/TOTALCAPITAL;"},
    {"ADVANCE", "上涨家数", "ADVANCE", "图表给出上涨家数序列时取该序列，否则取大盘记录中的上涨家数。",
     "X:ADVANCE-DECLINE;"},
    {"DECLINE", "下跌家数", "DECLINE", "图表给出下跌家数序列时取该序列，否则取大盘记录中的下跌家数。",
     "X:DECLINE;"},
    {"H", "最高价", "H", "同HIGH。", "X:H-L;"},
    {"L", "最低价", "L", "同LOW。", "X:(H+L)/2;"},
    {"O", "开盘价", "O", "同OPEN。", "X:C-O;"},
    {"C", "收盘价", "C", "同CLOSE。", "MA5:MA(C,5);"},
    {"V", "成交量", "V", "同VOL。", "X:MA(V,5);"},
    {"HIGH", "最高价", "HIGH", "各K线的最高价；没有最高价数据时用收盘价。", "X:HHV(HIGH,20);"},
    {"LOW", "最低价", "LOW", "各K线的最低价；没有最低价数据时用收盘价。", "X:LLV(LOW,20);"},
    {"OPEN", "开盘价", "OPEN", "各K线的开盘价；没有开盘价数据时用收盘价。", "阳线:CLOSE>OPEN;"},
    {"CLOSE", "收盘价", "CLOSE", "各K线的收盘价，也决定所有序列的长度。", "X:CLOSE-REF(CLOSE,1);"},
    {"VOL", "成交量", "VOL", "各K线的成交量（数据文件第二数量列）。", "X:VOL,VOLSTICK;"},
    {"AMOUNT", "持仓量", "AMOUNT", "各K线的持仓量（数据文件第一数量列）。", "增仓:AMOUNT-REF(AMOUNT,1);"},
    {"YEAR", "年份", "YEAR", "取各K线日期的年份。", "X:YEAR;"},
    {"MONTH", "月份", "MONTH", "取各K线日期的月份，1至12。", "X:MONTH;"},
    {"DAY", "日", "DAY", "取各K线日期的日，1至31。", "X:DAY;"},
    {"WEEK", "星期", "WEEK", "取各K线日期是星期几：1为星期日，2为星期一，……，7为星期六。", "周一:WEEK=2;"},
    {"HOUR", "小时", "HOUR", "取各K线时间的小时。", "X:HOUR;"},
    {"MINUTE", "分钟", "MINUTE", "取各K线时间的分钟。", "X:MINUTE;"},
    {"FROMOPEN", "距开盘分钟数", "FROMOPEN", "各K线时间距9:30的分钟数（小时×60+分钟−570）。",
     "X:FROMOPEN;"},
    // --- condition counting ---
    {"BARSLASTCOUNT", "条件连续成立的周期数", "BARSLASTCOUNT(X)",
     "到当前K线为止，X连续不为0的K线数；当根X为0时得0。", "连阳:BARSLASTCOUNT(C>O);"},
    {"EXIST", "是否存在", "EXIST(X,N)", "最近N根K线（含当根）中有X大于0的K线时为1，否则为0；N不能小于1。",
     "X:EXIST(C>REF(C,1)*1.02,10);"},
    {"DOWNNDAY", "连跌", "DOWNNDAY(X,N)", "X至少连续N根K线都比前一根小时为1，否则为0；第一根为0。",
     "X:DOWNNDAY(CLOSE,3);"},
    {"UPNDAY", "连涨", "UPNDAY(X,N)", "X至少连续N根K线都比前一根大时为1，否则为0；第一根为0。",
     "X:UPNDAY(CLOSE,3);"},
    {"NDAY", "连大", "NDAY(X1,X2,N)", "最近N根K线都满足X1>X2时为1，否则为0；X1、X2须为序列。",
     "X:NDAY(CLOSE,MA(CLOSE,5),3);"},
    {"EVERY", "一直存在", "EVERY(X,N)",
     "X等于1的K线连续满足恰好N根的那一根为1，其余为0；前N根为0。", "X:EVERY(C>O,3);"},
    // --- single values and information ---
    {"RGB", "颜色值", "RGB(R,G,B)", "由红、绿、蓝三个分量（0至255）合成颜色值R+G×256+B×65536。",
     "红:=RGB(255,0,0);"},
    {"CONST", "取常数", "CONST(X)", "取X最后一根K线的值作为常数（保留三位小数）；X是数值时就是它本身。",
     "最新:CONST(C);"},
    {"REFDATE", "指定日期的值", "REFDATE(X,A)",
     "取X在日期A（如20130401）那一根K线上的值，作为常数；没有这一天时出错。需要日期数据。",
     "X:REFDATE(CLOSE,20130401);"},
    {"FINANCE", "财务数据", "FINANCE(N)",
     "取财务数据的第N项（1至64）。期货品种由图表提供：第7项和第1项为最新持仓量×100。", "X:FINANCE(7);"},
    {"DYNAINFO", "动态行情", "DYNAINFO(N)", "取动态行情记录的第N项（1至64）；没有动态行情时出错。",
     "X:DYNAINFO(3);"},
    // --- moving averages ---
    {"EMA", "指数移动平均", "EMA(X,N)",
     "Y=(2×X+(N−1)×Y')/(N+1)，Y'为前一根的值，第一根Y=X；N超过已有K线数时按已有K线数算。",
     "DIF:EMA(C,12)-EMA(C,26);"},
    {"WMA", "加权移动平均", "WMA(X,N)", "最近N根按N,N−1,…,1加权平均，越近权重越大；不足N根时按已有K线加权。",
     "X:WMA(CLOSE,10);"},
    {"XMA", "居中移动平均", "XMA(X,N)", "以当根为中心、前后各取约N/2根的平均。注意：用到了未来数据。",
     "X:XMA(CLOSE,9);"},
    {"EXPMA", "指数移动平均", "EXPMA(X,N)", "同EMA。", "EXP1:EXPMA(CLOSE,12);"},
    {"MA", "简单移动平均", "MA(X,N)", "最近N根X的算术平均；前N−1根无值；N为0时等于X。", "MA5:MA(CLOSE,5);"},
    {"SMA", "移动平均", "SMA(X,N,M)", "Y=(M×X+(N−M)×Y')/N，Y'为前一根的值，第一根Y=X；通常N>M。",
     "K:SMA(C,3,1);"},
    {"DMA", "动态移动平均", "DMA(X,A)",
     "Y=A×X+(1−A)×Y'，A是平滑因子（可为序列），A≥1时Y=X；第一根Y=X。", "成本:DMA(C,VOL/CAPITAL);"},
    {"MEMA", "平滑移动平均", "MEMA(X,N)", "前N根为累计平均，之后Y=((N−1)×Y'+X)/N。", "X:MEMA(CLOSE,10);"},
    {"EXPMEMA", "指数平滑移动平均", "EXPMEMA(X,N)", "前N根同MEMA，之后按EMA的方法递推。",
     "X:EXPMEMA(CLOSE,10);"},
    {"FORECAST", "加权预测", "FORECAST(X,N)",
     "3×WMA(X,N)−2×X的N周期平均，不足N根时用已有K线的平均。与线性回归的FORCAST不同。",
     "X:FORECAST(CLOSE,10);"},
    // --- window extremes and references ---
    {"HHV", "最高值", "HHV(X,N)", "最近N根（含当根）X的最大值；N为0时等于X。", "上轨:HHV(HIGH,20);"},
    {"LLV", "最低值", "LLV(X,N)", "最近N根（含当根）X的最小值；N为0时等于X。", "下轨:LLV(LOW,20);"},
    {"HHVBARS", "最高值到当前的周期数", "HHVBARS(X,N)", "最近N根中X最大的那根到当根的距离，当根最大时为0；并列时取最早的。",
     "X:HHVBARS(HIGH,20);"},
    {"LLVBARS", "最低值到当前的周期数", "LLVBARS(X,N)", "最近N根中X最小的那根到当根的距离，当根最小时为0；并列时取最早的。",
     "X:LLVBARS(LOW,20);"},
    {"REF", "向前引用", "REF(X,N)", "N根K线之前X的值；前N根取第一根的值。", "涨跌:C-REF(C,1);"},
    {"REFX", "向后引用", "REFX(X,N)", "N根K线之后X的值，超出末根时取最后一根的值。注意：用到了未来数据。",
     "X:REFX(CLOSE,1);"},
    {"SUM", "求总和", "SUM(X,N)", "最近N根X的和；N为0时从第一根累加到当根。", "OBV:SUM(IF(C>REF(C,1),V,0-V),0);"},
    {"SUMBARS", "累加到指定值的周期数", "SUMBARS(X,A)", "从当根向前累加X，直到和不小于A，所用的K线数。",
     "X:SUMBARS(VOL,CAPITAL);"},
    {"COUNT", "统计", "COUNT(X,N)", "最近N根中X大于0的K线数；不足N根时统计已有K线。", "X:COUNT(C>O,10);"},
    {"FILTER", "过滤连续信号", "FILTER(X,N)", "X大于0的K线为1，之后N根内的信号都置0，其余为0。",
     "买:FILTER(CROSS(C,MA(C,5)),5);"},
    {"FILTERX", "向前过滤信号", "FILTERX(X,N)", "从最后一根往前看：X大于0的K线为1，其前N根置0。注意：用到了未来数据。",
     "X:FILTERX(C>O,3);"},
    {"BACKSET", "向前赋值", "BACKSET(X,N)", "X恰为1的K线，连同它之前共N根K线置1，其余为0。",
     "X:BACKSET(CROSS(C,MA(C,10)),3);"},
    {"HOD", "高值名次", "HOD(X,N)", "当根X在最近N根中从高到低的名次，1为最高；第一根无值。", "X:HOD(CLOSE,20);"},
    {"LOD", "低值名次", "LOD(X,N)", "当根X在最近N根中从低到高的名次，1为最低；第一根无值。", "X:LOD(CLOSE,20);"},
    {"BARSSINCEN", "N周期内首次成立到当前的周期数", "BARSSINCEN(X,N)",
     "最近N根内第一个X不为0的K线到当根的距离；没有时无值。", "X:BARSSINCEN(C>O,10);"},
    // --- conditions ---
    {"IF", "条件选择", "IF(X,A,B)", "X不为0时取A，否则取B；第一个有效X之前无值。", "X:IF(C>O,H,L);"},
    {"VALUEWHEN", "条件跟随", "VALUEWHEN(COND,X)", "COND不为0时取当根X的值，否则保持上一次的值。",
     "买价:VALUEWHEN(CROSS(C,MA(C,5)),C);"},
    {"BETWEEN", "介于", "BETWEEN(A,B,C)", "A在B、C之间（不含端点，B、C次序不限）时为1，否则为0。参数不认H、L、O、C、V等简写，须写全称。",
     "X:BETWEEN(CLOSE,MA(C,10),MA(C,20));"},
    {"RANGE", "在范围内", "RANGE(A,B,C)", "B<A<C时为1，否则为0。参数不认H、L、O、C、V等简写，须写全称。", "X:RANGE(CLOSE,LOW,HIGH);"},
    {"CROSS", "上穿", "CROSS(A,B)", "A从下方向上穿过B：前一根A<B、当根A≥B时为1，否则为0。",
     "金叉:CROSS(MA(C,5),MA(C,10));"},
    {"LONGCROSS", "维持后上穿", "LONGCROSS(A,B,N)", "A在B下方连续至少N根后，当根A≥B时为1，否则为0。",
     "X:LONGCROSS(MA(C,5),MA(C,10),5);"},
    {"LAST", "持续存在", "LAST(X,A,B)",
     "要求0<B<A：X等于1连续恰好A−B根的那一根为1，其余为0；A、B不满足要求时全为0。", "X:LAST(C>O,10,5);"},
    // --- statistics ---
    {"VAR", "估算样本方差", "VAR(X,N)", "最近N根X的样本方差（除以N−1）；N为0时等于X。", "X:VAR(CLOSE,10);"},
    {"VARP", "总体方差", "VARP(X,N)", "最近N根X的总体方差（除以N）。", "X:VARP(CLOSE,10);"},
    {"STD", "估算标准差", "STD(X,N)", "最近N根X的样本标准差；N为0时等于X。", "上轨:MA(C,20)+2*STD(C,20);"},
    {"STDP", "总体标准差", "STDP(X,N)", "最近N根X的总体标准差。", "X:STDP(CLOSE,10);"},
    {"DEVSQ", "偏差平方和", "DEVSQ(X,N)", "最近N根X与其平均值之差的平方和；N为0时等于X。", "X:DEVSQ(CLOSE,10);"},
    {"AVEDEV", "平均绝对偏差", "AVEDEV(X,N)", "最近N根X与其N周期平均值之差的绝对值的平均；前N−1根无值。",
     "CCI:(C-MA(C,14))/(0.015*AVEDEV(C,14));"},
    // --- two-argument arithmetic ---
    {"MAX", "较大值", "MAX(A,B)", "取A、B中较大的一个。", "TR:MAX(H-L,ABS(REF(C,1)-H));"},
    {"MIN", "较小值", "MIN(A,B)", "取A、B中较小的一个。", "X:MIN(O,C);"},
    {"POW", "乘幂", "POW(A,B)", "A的B次方。", "X:POW(C,2);"},
    {"MOD", "求余数", "MOD(A,B)", "A、B各取整后A除以B的余数，符号与A相同；B取整为0时无值。", "X:MOD(DAY,5);"},
    // --- one-argument arithmetic ---
    {"SIN", "正弦", "SIN(X)", "X的正弦，X以度为单位，SIN(90)=1。", "X:SIN(30);"},
    {"COS", "余弦", "COS(X)", "X的余弦，X以度为单位。", "X:COS(60);"},
    {"TAN", "正切", "TAN(X)", "X的正切，X以度为单位。", "X:TAN(45);"},
    {"ASIN", "反正弦", "ASIN(X)", "X的反正弦，结果为弧度。", "X:ASIN(0.5);"},
    {"ACOS", "反余弦", "ACOS(X)", "X的反余弦，结果为弧度。", "X:ACOS(0.5);"},
    {"ATAN", "反正切", "ATAN(X)", "X的反正切，结果为弧度。", "X:ATAN(1);"},
    {"ABS", "绝对值", "ABS(X)", "X的绝对值。", "振幅:ABS(C-O);"},
    {"SQRT", "开平方", "SQRT(X)", "X的平方根。", "X:SQRT(VOL);"},
    {"LOG", "常用对数", "LOG(X)", "以10为底的对数。", "X:LOG(CLOSE);"},
    {"LN", "对数", "LN(X)", "本系统中与LOG相同，也是以10为底的对数：LN(100)=2。", "X:LN(CLOSE);"},
    {"EXP", "指数", "EXP(X)", "e的X次方。", "X:EXP(1);"},
    {"REVERSE", "求相反数", "REVERSE(X)", "−X。", "X:REVERSE(C-O);"},
    {"SGN", "符号", "SGN(X)", "X大于0为1，小于0为−1，等于0为0。", "X:SGN(C-REF(C,1));"},
    {"NOT", "逻辑非", "NOT(X)", "X为0时为1，否则为0。", "阴线:NOT(C>O);"},
    {"ROUND", "四舍五入", "ROUND(X)", "取最接近X的整数，恰在两整数中间时取偶数。", "X:ROUND(C);"},
    {"CEILING", "向上取整", "CEILING(X)", "不小于X的最小整数。", "X:CEILING(C);"},
    {"FLOOR", "向下取整", "FLOOR(X)", "不大于X的最大整数。", "X:FLOOR(C);"},
    {"INTPART", "取整", "INTPART(X)", "去掉小数部分，向0取整。", "X:INTPART(C);"},
    // --- bar counting ---
    {"BARSCOUNT", "K线序号", "BARSCOUNT(X)", "X有值的K线上为该K线的序号，第一根为0。",
     "K:=BARSCOUNT(CLOSE);"},
    {"BARSLAST", "上一次条件成立到当前的周期数", "BARSLAST(X)",
     "上一次X大于0的K线到当根的距离，当根成立为0；从未成立之前无值。", "X:BARSLAST(CROSS(C,MA(C,5)));"},
    {"BARSSINCE", "第一次条件成立到当前的周期数", "BARSSINCE(X)",
     "从第一次X不为0的K线起计数，那一根为1，之后逐根加1；之前为0。", "X:BARSSINCE(C>O);"},
    {"BARSNEXT", "到下一次条件成立的周期数", "BARSNEXT(X)",
     "X不为0的K线为1，其前一根为2，依此类推；最后一次成立之后无值。注意：用到了未来数据。",
     "X:BARSNEXT(C>O);"},
    {"TOPRANGE", "当前值是近多少周期的最大值", "TOPRANGE(X)", "当根之前连续有多少根K线的X小于当根X。",
     "X:TOPRANGE(HIGH);"},
    {"LOWRANGE", "当前值是近多少周期的最小值", "LOWRANGE(X)", "当根之前连续有多少根K线的X大于当根X。",
     "X:LOWRANGE(LOW);"},
    {"BARSTATUS", "K线位置", "BARSTATUS", "第一根为1，最后一根为2，其余为0。", "X:BARSTATUS;"},
    {"CURRBARSCOUNT", "到最后一根的K线数", "CURRBARSCOUNT", "当根到最后一根的K线数，最后一根为1。",
     "X:CURRBARSCOUNT;"},
    {"TOTALBARSCOUNT", "总K线数", "TOTALBARSCOUNT", "全部K线的根数。", "X:TOTALBARSCOUNT;"},
    {"ISLASTBAR", "是否最后一根", "ISLASTBAR", "最后一根为1，其余为0。", "X:ISLASTBAR;"},
    // --- drawing directives ---
    {"PLOYLINE", "折线", "PLOYLINE(COND,PRICE)", "在COND不为0的K线之间，以PRICE为位置连成折线。",
     "PLOYLINE(HIGH>=HHV(HIGH,20),HIGH);"},
    {"STICKLINE", "柱线", "STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)",
     "COND大于0的K线上在PRICE1与PRICE2之间画柱；WIDTH为宽度（K线宽度×WIDTH/6为半宽），"
     "EMPTY为0画实心，为−1画虚线空心，其它值画空心。",
     "STICKLINE(C>O,C,O,4,0),COLORRED;"},
    {"STICKBAR", "彩色竖线", "STICKBAR(P1,P2,COLOR1,COLOR2)",
     "每根K线在P1与P2之间画竖线，P1>P2时用COLOR1，否则用COLOR2。", "STICKBAR(C,O,COLORRED,COLORGREEN);"},
    {"DRAWKLINE", "画K线", "DRAWKLINE(HIGH,OPEN,LOW,CLOSE)", "以给定的最高、开盘、最低、收盘画K线。",
     "DRAWKLINE(H,O,L,C);"},
    {"DRAWICON", "画图标", "DRAWICON(COND,PRICE,TYPE)",
     "COND恰为1的K线上，在PRICE位置画第TYPE号图标：1红色上箭头，2绿色下箭头，7字母B，8字母S等。",
     "DRAWICON(CROSS(C,MA(C,5)),L,1);"},
    {"DRAWTEXT", "写文字", "DRAWTEXT(COND,PRICE,TEXT)", "COND恰为1的K线上，在PRICE位置写文字TEXT。",
     "DRAWTEXT(CROSS(C,MA(C,5)),L,'买'),COLORRED;"},
    {"PARTLINE", "分段彩色线", "PARTLINE(X,COLOR1,COLOR2)", "把X连成线，上升的线段用COLOR1，其它用COLOR2。",
     "PARTLINE(MA(C,10),COLORRED,COLORGREEN);"},
    {"DRAWTEXT_FIX", "固定位置写文字", "DRAWTEXT_FIX(COND,X,Y,TYPE,TEXT)",
     "COND成立时在绘图区的比例位置（X、Y为0至1）写文字，TYPE为1时右对齐，否则左对齐；只写一次。",
     "DRAWTEXT_FIX(1,0.5,0.1,0,'均线系统');"},
    {"DRAWNUMBER_FIX", "固定位置写数字", "DRAWNUMBER_FIX(COND,X,Y,TYPE,NUMBER)",
     "同DRAWTEXT_FIX，写的是数NUMBER（三位小数，无值写“-”）。", "DRAWNUMBER_FIX(1,0.9,0.1,1,C);"},
    {"TWR", "宝塔线（两根）", "TWR(X)", "按当根与前一根、前两根的X比较画宝塔线，上涨红色，下跌绿色。",
     "TWR(CLOSE);"},
    {"BTX", "宝塔线（五根）", "BTX(X)", "按最近五根X的高低关系画彩色宝塔线。", "BTX(CLOSE);"},
    {"DRAWRECTREL", "相对位置画矩形", "DRAWRECTREL(LEFT,TOP,RIGHT,BOTTOM,COLOR)",
     "四个坐标是绘图区的千分比（0至1000）；COLOR不为0时填充该颜色，为0时画白框。",
     "DRAWRECTREL(0,0,300,100,RGB(40,40,40));"},
    {"DRAWGBK", "背景", "DRAWGBK(COND,COLOR1,COLOR2,TYPE,FILE)",
     "COND成立时画背景：两色都不为0时从COLOR1渐变到COLOR2（TYPE为1左右渐变，否则上下），"
     "否则画程序目录下的图片FILE.bmp。",
     "DRAWGBK(C>MA(C,60),RGB(60,0,0),RGB(0,0,0),0,'');"},
    {"DRAWBMP", "画图片", "DRAWBMP(COND,PRICE,FILE)", "COND恰为1的K线上，在PRICE位置画程序目录signals下的FILE.bmp。",
     "DRAWBMP(C>O,H,'UP');"},
    {"DRAWNUMBER", "写数字", "DRAWNUMBER(COND,PRICE,NUMBER)",
     "COND恰为1的K线上，在PRICE位置写数NUMBER（有小数时三位小数）。", "DRAWNUMBER(C>REF(C,1)*1.02,H,C);"},
    {"DRAWBAND", "带状填充", "DRAWBAND(VAL1,COLOR1,VAL2,COLOR2)",
     "填充两条线之间的区域：VAL1>VAL2处用COLOR1，其余用COLOR2。",
     "DRAWBAND(MA(C,5),RGB(255,0,0),MA(C,10),RGB(0,255,0));"},
    // --- other drawing ---
    {"DRAWLINE", "画直线", "DRAWLINE(COND1,PRICE1,COND2,PRICE2,EXPAND)",
     "从COND1成立的K线（取PRICE1）到其后COND2成立的K线（取PRICE2）画直线；EXPAND为1时向右延长。",
     "DRAWLINE(HIGH>=HHV(HIGH,20),HIGH,LOW<=LLV(LOW,20),LOW,0);"},
    // --- parameters ---
    {"INPUT", "可调参数", "INPUT(最小值,最大值,缺省值,当前值[,'说明'])",
     "定义一个整数参数，可在参数窗口中调整；调整后的值写回当前值。", "N:=INPUT(2,100,5,5);"},
    // --- regression ---
    {"FORCAST", "线性回归预测值", "FORCAST(X,N)", "用最近N根X做线性回归，取当根的拟合值；N须大于1。",
     "X:FORCAST(CLOSE,10);"},
    {"SLOPE", "线性回归斜率", "SLOPE(X,N)", "用最近N根X做线性回归得到的斜率；N须大于1。", "X:SLOPE(CLOSE,10);"},
    // --- trend and pattern ---
    {"SAR", "抛物转向", "SAR(N,S,M)", "N为计算周期，S为步长，M为极限值，S、M以百分之一计（2即0.02）。",
     "SAR:SAR(4,2,20),CIRCLEDOT;"},
    {"SARTURN", "抛物转向点", "SARTURN(N,S,M)", "参数同SAR；由多转空的K线为−1，由空转多为1，其余为0。",
     "X:SARTURN(4,2,20);"},
    {"ZIG", "之字转向", "ZIG(K,N)", "K为价格（0开盘，1最高，2最低，3收盘，4成交量），价格变动超过N%时转向，各转折点以直线相连。",
     "X:ZIG(3,5);"},
    {"PEAK", "波峰值", "PEAK(K,N,M)", "按ZIG(K,N)的转折点，取前面第M个波峰的值；M从1起。", "X:PEAK(1,5,1);"},
    {"PEAKBARS", "波峰位置", "PEAKBARS(K,N,M)", "按ZIG(K,N)的转折点，前面第M个波峰到当根的K线数。",
     "X:PEAKBARS(1,5,1);"},
    {"TROUGH", "波谷值", "TROUGH(K,N,M)", "按ZIG(K,N)的转折点，取前面第M个波谷的值；M从1起。", "X:TROUGH(2,5,1);"},
    {"TROUGHBARS", "波谷位置", "TROUGHBARS(K,N,M)", "按ZIG(K,N)的转折点，前面第M个波谷到当根的K线数。",
     "X:TROUGHBARS(2,5,1);"},
    {"COST", "成本分布", "COST(N)", "按各K线成交量在最高、最低价之间的分布，求获利盘为N%时的价格。",
     "X:COST(50);"},
    {"WINNER", "获利盘比例", "WINNER(P)", "按各K线成交量在最高、最低价之间的分布，求不高于价格P的成交量占比（0至1）。",
     "X:WINNER(CLOSE)*100;"},
    {"FINDHIGH", "第T个最高值", "FINDHIGH(X,N,M,T)", "从N根之前起往前M根K线中，X的第T个最大值。",
     "X:FINDHIGH(HIGH,0,20,2);"},
    {"FINDHIGHBARS", "第T个最高值的位置", "FINDHIGHBARS(X,N,M,T)", "FINDHIGH所取的那根K线到当根的距离。",
     "X:FINDHIGHBARS(HIGH,0,20,2);"},
    {"FINDLOW", "第T个最低值", "FINDLOW(X,N,M,T)", "从N根之前起往前M根K线中，X的第T个最小值。",
     "X:FINDLOW(LOW,0,20,2);"},
    {"FINDLOWBARS", "第T个最低值的位置", "FINDLOWBARS(X,N,M,T)", "FINDLOW所取的那根K线到当根的距离。",
     "X:FINDLOWBARS(LOW,0,20,2);"},
    // --- time filter and market ---
    {"TFILT", "按日期过滤", "TFILT(X,D1,T1,D2,T2)", "只保留日期在D1至D2之间（含两端）的X，其余无值；T1、T2不用。",
     "X:TFILT(CLOSE,20130101,0,20131231,0);"},
    {"LFS", "锁仓程度", "LFS",
     "以VOL/CAPITAL为换手率b，S=b+S'×(1−b)×12/13，T=b+T'×(1−b)×0.8，结果为(1−T/S)×100。",
     "X:LFS;"},
    {"SETCODE", "市场代码", "SETCODE", "品种所属市场的代码。", "X:SETCODE;"},
    // --- text ---
    {"STRCAT", "字符串相加", "STRCAT(A,B)", "把文字B接在文字A后面。", "X:=STRCAT('涨','停');"},
    {"STRCMP", "字符串比较", "STRCMP(A,B)", "文字A与B相同为1，否则为0。", "X:=STRCMP('A','A');"},
    {"FINDSTR", "查找字符串", "FINDSTR(A,B)", "文字A中含有B为1，否则为0。", "X:=FINDSTR('ABC','B');"},
    {"CON2STR", "数转文字", "CON2STR(X,N)", "取X最后一根的值，保留N位小数写成文字。", "X:=CON2STR(C,2);"},
    // --- operators ---
    {"BIAO", "运算", "BIAO(A,OP,B)",
     "编译后每个运算都写成BIAO(A,OP,B)，OP为+ - * / < > <= >= = != & | ^之一，在“测试公式”的编译结果中可以看到；"
     "公式中直接写运算符即可，不能直接调用它。",
     "X:C>O;"},
};

// Further words: attributes the chart reads after an output, colours, and the
// names the runtime resolves without the function table.
const std::vector<FunctionHelp> kWordHelp = {
    {"DATE", "日期", "DATE", "各K线的日期，形如20130401。", "X:DATE;"},
    {"TIME", "时间", "TIME", "各K线的时间，形如930（9:30）。", "X:TIME;"},
    {"DATETODAY", "距1990-12-19的天数", "DATETODAY", "各K线日期距1990年12月19日的天数。", "X:DATETODAY;"},
    {"PERIOD", "周期", "PERIOD", "当前图表周期的编号（0为1分钟，10为日线，11为周线……）。", "X:PERIOD;"},
    {"DRAWNULL", "无效值", "DRAWNULL", "不画的值，常用在IF中让某些K线不画线。",
     "A:IF(CLOSE>OPEN,CLOSE,DRAWNULL);"},
    {"DOPEN", "开盘价转折线", "DOPEN", "开盘价以0.001%为转向幅度的之字线，DHIGH、DLOW、DCLOSE、DVOL同理。",
     "X:DOPEN;"},
    {"DHIGH", "最高价转折线", "DHIGH", "最高价以0.001%为转向幅度的之字线。", "X:DHIGH;"},
    {"DLOW", "最低价转折线", "DLOW", "最低价以0.001%为转向幅度的之字线。", "X:DLOW;"},
    {"DCLOSE", "收盘价转折线", "DCLOSE", "收盘价以0.001%为转向幅度的之字线。", "X:DCLOSE;"},
    {"DVOL", "成交量转折线", "DVOL", "成交量以0.001%为转向幅度的之字线。", "X:DVOL;"},
    {"AND", "并且", "A AND B", "两边都成立（都不小于1）时为1；同&。", "X:C>O AND C>REF(C,1);"},
    {"OR", "或者", "A OR B", "同|：两边取整后按位或，对条件（0或1）即任一边成立为1。", "X:C>O OR C>REF(C,1);"},
    {"TRUE", "真", "TRUE", "用于DRAWK:=TRUE;。", "DRAWK:=TRUE;"},
    {"FALSE", "假", "FALSE", "用于DRAWK:=FALSE;。", "DRAWK:=FALSE;"},
    {"NODRAW", "不画", "输出,NODRAW", "该输出只显示数值，不画线，也不参与坐标范围。", "SAR:SAR(4,2,20),NODRAW;"},
    {"LINEDOT", "点线", "输出,LINEDOT", "用点线画；用在常数上时画一条水平点线。", "0,LINEDOT,COLORWHITE;"},
    {"DOTLINE", "点线", "输出,DOTLINE", "用点线画。", "X:MA(C,20),DOTLINE;"},
    {"LINEDASH", "虚线", "输出,LINEDASH", "用虚线画。", "X:MA(C,20),LINEDASH;"},
    {"LINEDASHDOT", "点划线", "输出,LINEDASHDOT", "用点划线画。", "X:MA(C,20),LINEDASHDOT;"},
    {"LINEDASHDOTDOT", "双点划线", "输出,LINEDASHDOTDOT", "用双点划线画。", "X:MA(C,20),LINEDASHDOTDOT;"},
    {"LINETHICK", "线宽", "输出,LINETHICK1至LINETHICK9", "线宽为1至9个像素。", "X:MA(C,20),LINETHICK2;"},
    {"POINTDOT", "小点", "输出,POINTDOT", "在各K线位置画小点。", "X:MA(C,20),POINTDOT;"},
    {"CIRCLEDOT", "小圆圈", "输出,CIRCLEDOT", "在各K线位置画小圆圈。", "X:SAR(4,2,20),CIRCLEDOT;"},
    {"CROSSDOT", "小叉", "输出,CROSSDOT", "在各K线位置画小叉。", "X:MA(C,20),CROSSDOT;"},
    {"COLORSTICK", "彩色柱", "输出,COLORSTICK", "以0轴为基准画柱，正值红色，负值绿色。",
     "MACD:(C-MA(C,5))*2,COLORSTICK;"},
    {"VOLSTICK", "成交量柱", "输出,VOLSTICK", "画成交量柱，收盘不低于开盘为红色空心柱，否则为实心柱。",
     "VOLUME:VOL,VOLSTICK;"},
    {"FSSTICK", "分时量柱", "输出,FSSTICK", "分时图中的成交量竖线。", "VOLUME:VOL,FSSTICK;"},
    {"LINESTICK", "线加柱", "输出,LINESTICK", "既画线又从0轴画柱。", "X:C-MA(C,20),LINESTICK;"},
    {"STICK", "柱", "输出,STICK", "从0轴画柱线。", "X:C-MA(C,20),STICK;"},
    {"COLOR", "自定义颜色", "输出,COLORBBGGRR",
     "COLOR后接六位十六进制数，依次为蓝、绿、红，如COLOR0000FF为红色；编辑器的“插入颜色”写的就是这种形式。",
     "X:MA(C,20),COLOR00FFFF;"},
    {"COLORBLACK", "黑色", "输出,COLORBLACK", "用黑色画。", "X:MA(C,5),COLORBLACK;"},
    {"COLORBLUE", "蓝色", "输出,COLORBLUE", "用蓝色画。", "X:MA(C,5),COLORBLUE;"},
    {"COLORGREEN", "绿色", "输出,COLORGREEN", "用绿色画。", "X:MA(C,5),COLORGREEN;"},
    {"COLORCYAN", "青色", "输出,COLORCYAN", "用青色画。", "X:MA(C,5),COLORCYAN;"},
    {"COLORRED", "红色", "输出,COLORRED", "用红色画。", "X:MA(C,5),COLORRED;"},
    {"COLORMAGENTA", "品红色", "输出,COLORMAGENTA", "用品红色画。", "X:MA(C,5),COLORMAGENTA;"},
    {"COLORBROWN", "棕色", "输出,COLORBROWN", "用棕色画。", "X:MA(C,5),COLORBROWN;"},
    {"COLORYELLOW", "黄色", "输出,COLORYELLOW", "用黄色画。", "X:MA(C,5),COLORYELLOW;"},
    {"COLORLIGRAY", "浅灰色", "输出,COLORLIGRAY", "用浅灰色画。", "X:MA(C,5),COLORLIGRAY;"},
    {"COLORGRAY", "灰色", "输出,COLORGRAY", "用灰色画。", "X:MA(C,5),COLORGRAY;"},
    {"COLORLIBLUE", "浅蓝色", "输出,COLORLIBLUE", "用浅蓝色画。", "X:MA(C,5),COLORLIBLUE;"},
    {"COLORLIGREEN", "浅绿色", "输出,COLORLIGREEN", "用浅绿色画。", "X:MA(C,5),COLORLIGREEN;"},
    {"COLORLICYAN", "浅青色", "输出,COLORLICYAN", "用浅青色画。", "X:MA(C,5),COLORLICYAN;"},
    {"COLORLIRED", "浅红色", "输出,COLORLIRED", "用浅红色画。", "X:MA(C,5),COLORLIRED;"},
    {"COLORLIMAGENTA", "浅品红色", "输出,COLORLIMAGENTA", "用浅品红色画。", "X:MA(C,5),COLORLIMAGENTA;"},
    {"COLORWHITE", "白色", "输出,COLORWHITE", "用白色画。", "X:MA(C,5),COLORWHITE;"},
};

// Builds the name index on first call, from both tables. The stored pointers stay valid because
// both tables are const vectors that never change size.
const std::unordered_map<std::string, const FunctionHelp*>& byName() {
  // C++ initialises this function-local static exactly once, even if several threads make the
  // first call together.
  static const auto map = [] {
    std::unordered_map<std::string, const FunctionHelp*> m;
    for (const auto& e : kFunctionHelp) m.emplace(e.name, &e);
    // emplace keeps an existing key, so a name present in both tables would resolve to the
    // function table's entry.
    for (const auto& e : kWordHelp) m.emplace(e.name, &e);
    return m;
  }();
  return map;
}

}  // namespace

// Both tables keep their declaration order, which helpText follows too.
const std::vector<FunctionHelp>& functionHelpTable() { return kFunctionHelp; }
const std::vector<FunctionHelp>& languageWordHelpTable() { return kWordHelp; }

const FunctionHelp* findHelp(std::string_view name) {
  // Every table name is upper-case ASCII, so upper-casing the query makes the lookup ignore case.
  // For example, findHelp("ma") returns the MA entry.
  auto it = byName().find(toUpperAscii(name));
  // An unknown name gives nullptr rather than an empty entry.
  return it == byName().end() ? nullptr : it->second;
}

// Formats one entry as four CRLF-separated lines: the name and summary, "用法: " with the signature,
// the detail, and "例如: " with the example. For MA the first two lines are "MA 简单移动平均" and "用法:
// MA(X,N)". No detail holds a line break, so a block never contains an empty line, and
// helpEntryFromText relies on that.
std::string helpBlock(const FunctionHelp& e) {
  return std::string(e.name) + " " + e.summary + "\r\n用法: " + e.signature + "\r\n" + e.detail + "\r\n例如: " +
         e.example;
}

// Built once on first call. It holds every function-table block, then every word block, with one
// empty line (two CRLF pairs) between blocks. Each block starts with its name and a space, the
// shape helpEntryFromText searches for.
const std::string& helpText() {
  static const std::string text = [] {
    std::string t;
    for (const auto* table : {&kFunctionHelp, &kWordHelp})
      for (const auto& e : *table) {
        // The check keeps the text from starting with a separator and adds none after the last
        // block.
        if (!t.empty()) t += "\r\n\r\n";
        t += helpBlock(e);
      }
    return t;
  }();
  // The reference points to a static string and stays valid for the rest of the program.
  return text;
}

// Returns the first block of a help text whose first line starts with name plus a space, in any
// case. The result runs up to an empty line, the end of the text or 101 lines, joined by CRLF. It
// works on helpText() and on any text laid out the same way, whatever its line breaks. When no
// line matches, including for empty text, the result is an empty string.
std::string helpEntryFromText(std::string_view text, std::string_view name) {
  // The trailing space keeps a search for "MA" from matching the "MAX" block.
  const std::string head = std::string(name) + " ";
  std::string out;
  // Counts the lines taken so far; it also decides whether a CRLF goes before the next one.
  int taken = 0;
  bool inBlock = false;
  std::size_t i = 0;
  // Using <= lets an empty text still produce its one empty segment; otherwise the break after the
  // last line ends the loop.
  while (i <= text.size()) {
    // Either CR or LF ends a line. A CRLF pair is stepped over as one break below, so only a real
    // empty line ends a block.
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    // The line excludes its break characters, so a matched line is copied without them.
    std::string_view line = text.substr(i, j - i);
    if (!inBlock) {
      // The search runs only until the first match. Once inBlock is set, only a break leaves the
      // loop, so a later block with the same name is never read.
      inBlock = line.size() >= head.size() && equalsIgnoreCase(line.substr(0, head.size()), head);
    } else if (line.empty()) {
      // An empty line after the block's first line ends it. The first line itself cannot be empty
      // because it must hold the head.
      break;
    }
    if (inBlock) {
      // At most 101 lines are taken; reaching the 102nd stops the scan.
      if (taken == 101) break;
      // Lines are rejoined with CRLF whatever breaks the input used, and no break is added after
      // the last one.
      if (taken++ > 0) out += "\r\n";
      out += line;
    }
    // Stops after the last line so i never moves past the end of the text.
    if (j >= text.size()) break;
    // Example: in "A\r\n\r\nB", the line "A" ends at 1, where a CRLF pair starts. So i becomes 3,
    // and the next line is the empty one starting at 3, which ends a block.
    i = j + ((text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? 2 : 1);
  }
  return out;
}

// Gives the signature of a known name, in any case, as a call tip, or an empty string for an
// unknown name.
std::string callTip(std::string_view name) {
  const FunctionHelp* e = findHelp(name);
  return e ? std::string(e->signature) : std::string();
}

}  // namespace corvane
