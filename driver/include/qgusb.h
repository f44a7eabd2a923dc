/* USB descriptor tables, as the USB descriptor generator writes them. */
#ifndef QGUSB_H
#define QGUSB_H

#ifndef USB_CONST
#define USB_CONST const
#endif

typedef struct
{
	USB_CONST unsigned char *				device,
							* USB_CONST *	configurations,
							* USB_CONST *	strings;
	USB_CONST unsigned short*				conf_sizes;
	unsigned char							conf_cnt, string_cnt;
}	USB_descriptor_table;

#endif
